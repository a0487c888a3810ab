// What the page teaches beside the live view: the last frame replayed in the
// order the program drew it, step by step, each step said; the mode buttons'
// states, read from the program; and a picture of the view, saved.
import { decodePng, useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

const shared = useBrowser();
const cx = 320, cy = 320;
// Wide: the drawing order's controls and words beside the viewer, which keeps its size.
const laptop = { viewport: { width: 1280, height: 800 } };

const culledFront = 'Pass 1 of 2, which culls the front faces (counter-clockwise on the screen)';
const culledBack = 'Pass 2 of 2, which culls the back faces (clockwise on the screen)';
const culledFrontCw = 'Pass 1 of 2, which culls the front faces (clockwise on the screen)';
const culledBackCw = 'Pass 2 of 2, which culls the back faces (counter-clockwise on the screen)';
const onePass = 'The one pass, which culls nothing';

// The step the replay shows, from its words; then Back or Next until it is `at`.
async function stepAt(v) {
  return Number((await v.page.locator('#order-step').textContent()).match(/^Step (\d+) of/)[1]);
}
async function goTo(v, at) {
  for (let now = await stepAt(v); now !== at; now = await stepAt(v))
    await v.page.getByRole('button', { name: now < at ? 'Next' : 'Back', exact: true }).click();
}
async function enterOrder(v) {
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
  // It starts playing: stop it, to step by hand.
  await v.page.getByRole('button', { name: 'Play', pressed: true }).click();
}

// Two pictures of the viewer alike but for the focus ring at its edges.
function same(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return false;
  const edge = Math.ceil(a.width * 8 / 640);
  for (let y = edge; y < a.height - edge; ++y) {
    const from = (y * a.width + edge) * a.channels, to = (y * a.width + a.width - edge) * a.channels;
    if (!a.data.subarray(from, to).equals(b.data.subarray(from, to)))
      return false;
  }
  return true;
}

// Each case: the keys that set the modes, the number of steps, and for some
// steps the words and the colour at the centre, where the back face lies
// behind the front one.
const cases = [
  ['transparency on: the far faces first, then the near one blended over them', '', 12, (e) => [
    [1, `Step 1 of 12. ${culledFront}: image 1, the front side, near the viewer, culled: it adds no pixels.`,
      e.black],
    [2, `Step 2 of 12. ${culledFront}: image 2, the back side, far from the viewer, drawn.`, e.backAlone],
    [3, `Step 3 of 12. ${culledFront}: image 3, the left side, far from the viewer, drawn.`, e.backAlone],
    [6, `Step 6 of 12. ${culledFront}: image 6, the bottom side, far from the viewer, drawn.`, e.backAlone],
    [7, `Step 7 of 12. ${culledBack}: image 1, the front side, near the viewer, drawn.`, e.twoPasses],
    [8, `Step 8 of 12. ${culledBack}: image 2, the back side, far from the viewer, culled: it adds no pixels.`,
      e.twoPasses],
  ]],
  ["after 'f': the near face first, and the far ones then fail the depth test", 'f', 12, (e) => [
    [1, `Step 1 of 12. ${culledFrontCw}: image 1, the front side, near the viewer, drawn.`, e.clockwise],
    [2, `Step 2 of 12. ${culledFrontCw}: image 2, the back side, far from the viewer, culled: it adds no pixels.`,
      e.clockwise],
    [7, `Step 7 of 12. ${culledBackCw}: image 1, the front side, near the viewer, culled: it adds no pixels.`,
      e.clockwise],
    [8, `Step 8 of 12. ${culledBackCw}: image 2, the back side, far from the viewer, drawn.`, e.clockwise],
  ]],
  ["after 't': one opaque pass", 't', 6, (e) => [
    [1, `Step 1 of 6. ${onePass}: image 1, the front side, near the viewer, drawn.`, e.front],
    [2, `Step 2 of 6. ${onePass}: image 2, the back side, far from the viewer, drawn.`, e.front],
  ]],
];

for (const [name, keys, steps, expected] of cases) {
  test(`the drawing order, ${name}; the last step is the live frame`, () =>
    withTestFaces(shared, { device: laptop }, async (v, e) => {
      for (const key of keys)
        await v.page.keyboard.press(key);
      const live = await v.picture();
      await enterOrder(v);
      for (const [at, words, colour] of expected(e)) {
        await goTo(v, at);
        assert.equal(await v.page.locator('#order-step').textContent(), words);
        await v.shows(cx, cy, colour, e.tolerance);
      }
      await goTo(v, 1);
      assert.ok(await v.page.getByRole('button', { name: 'Back', exact: true }).isDisabled());
      await goTo(v, steps);
      assert.ok(await v.page.getByRole('button', { name: 'Next', exact: true }).isDisabled());
      assert.ok(same(await v.picture(), live), 'the last step is not the live frame');
    }));
}

test('played, a step about every second to the last; the spin waits meanwhile; Leave, a key or a command ' +
  'brings the live view back', () =>
  withTestFaces(shared, { device: laptop }, async (v, e) => {
    await v.page.getByRole('button', { name: 'Drawing order' }).click();
    await v.page.locator('#order-step').getByText('Step 12 of 12.', { exact: false }).waitFor({ timeout: 20000 });
    assert.ok(await v.page.getByRole('button', { name: 'Play', pressed: false }).isVisible());
    await v.shows(cx, cy, e.twoPasses, e.tolerance);

    // Turned a little and spinning, the live view changes; in the replay it
    // holds still.
    await v.page.getByRole('button', { name: 'Leave' }).click();
    const from = await v.at(cx, cy), to = await v.at(cx + 50, cy + 20);
    await v.page.mouse.move(from.x, from.y);
    await v.page.mouse.down();
    await v.page.mouse.move(to.x, to.y);
    await v.page.mouse.up();
    await v.page.keyboard.press('Space');
    await v.changesFrom(await v.picture());
    await enterOrder(v);
    await goTo(v, 2);
    const held = await v.picture();
    await v.page.waitForTimeout(300);
    assert.ok((await v.picture()).data.equals(held.data), 'the replay moved');
    await v.shows(cx, cy, e.backAlone, e.tolerance);
    // A key on the viewer: the live view, spinning, and the key taken.
    await v.focus();
    await v.page.keyboard.press('Space');
    assert.ok(await v.page.locator('#order').isHidden());
    assert.equal(await v.page.getByRole('button', { name: 'Drawing order' }).getAttribute('aria-pressed'), 'false');
    const stopped = await v.picture();
    await v.page.waitForTimeout(300);
    assert.ok((await v.picture()).data.equals(stopped.data), 'the space bar did not reach the program');
    await v.page.getByRole('button', { name: /^Reset the turn/ }).click();
    await v.shows(cx, cy, e.twoPasses, e.tolerance);

    // A command: the live view, with the command done.
    await enterOrder(v);
    await goTo(v, 1);
    await v.page.getByRole('button', { name: /^Transparency/ }).click();
    assert.ok(await v.page.locator('#order').isHidden());
    await v.shows(cx, cy, e.front, e.tolerance);
  }));

test('the mode buttons show what the program is in, after keys on the viewer and after taps', () =>
  withTestFaces(shared, {}, async (v) => {
    const modes = () => v.page.evaluate(() => [...document.querySelectorAll('#commands button[aria-pressed]')]
      .filter((b) => b.dataset.mode).map((b) => [b.textContent, b.getAttribute('aria-pressed')]));
    const start = [['Transparency on t', 'true'], ['Perspective p', 'false'],
      ['Front faces: counter-clockwise f', 'false'], ['Spin off space', 'false']];
    assert.deepEqual(await modes(), start);
    // One key at a time, each changing its own button alone.
    const switched = [['Transparency off t', 'false'], ['Orthographic p', 'true'],
      ['Front faces: clockwise f', 'true'], ['Spin on space', 'true']];
    for (const [i, key] of ['t', 'p', 'f', 'Space'].entries()) {
      await v.page.keyboard.press(key);
      assert.deepEqual(await modes(), [...switched.slice(0, i + 1), ...start.slice(i + 1)], `after ${key}`);
    }
    // As toggle buttons, by their words.
    for (const name of ['Transparency off t', 'Orthographic p', 'Front faces: clockwise f', 'Spin on space'])
      await v.page.getByRole('button', { name, exact: true }).click();
    assert.deepEqual(await modes(), start);
    assert.equal(await v.page.getByRole('button', { name: 'Transparency on t', pressed: true }).count(), 1);
  }));

test('Save picture keeps the view as orvalis-demo.png at the drawing buffer\'s size, the replay\'s step too', () =>
  withTestFaces(shared, {}, async (v, e) => {
    const saved = async () => {
      const [download] = await Promise.all([v.page.waitForEvent('download'),
        v.page.getByRole('button', { name: 'Save picture' }).click()]);
      const side = await v.page.evaluate(() => document.getElementById('viewer').width);
      assert.equal(download.suggestedFilename(), 'orvalis-demo.png');
      const png = decodePng(fs.readFileSync(await download.path()));
      assert.deepEqual([png.width, png.height], [side, side]);
      const at = (x, y) => {
        const i = (Math.floor(y * side / 640) * side + Math.floor(x * side / 640)) * png.channels;
        return [...png.data.subarray(i, i + 3)];
      };
      return at;
    };
    const near = (got, want) => got.every((c, i) => Math.abs(c - want[i]) <= e.tolerance);
    const live = await saved();
    for (const [x, y, want] of [[cx, cy, e.twoPasses], [cx + 200, cy, e.frontOverRight], [cx + 245, cy, e.black]])
      assert.ok(near(live(x, y), want), `(${x}, ${y}) is ${live(x, y)}, want ${want}`);
    await enterOrder(v);
    await goTo(v, 2);
    const step = await saved();
    assert.ok(near(step(cx, cy), e.backAlone), `the step's centre is ${step(cx, cy)}`);
    assert.ok(near(step(cx + 200, cy), e.black), `(520, 320) is ${step(cx + 200, cy)} before the right face`);
  }));
