// What the page teaches beside the live view: the last frame replayed in the
// order the program drew it, step by step, each step said; the mode buttons'
// states, read from the program; and a picture of the view, saved.
import { decodePng, limit, useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

const shared = useBrowser();
const cx = 320, cy = 320;
// Wide: the drawing order's controls and words beside the viewer, which keeps its size.
const laptop = { viewport: { width: 1280, height: 800 } };

const culledFront = 'Pass 1 of 2, which culls the front-facing drawings (counter-clockwise on the screen)';
const culledBack = 'Pass 2 of 2, which culls the back-facing drawings (clockwise on the screen)';
const culledFrontCw = 'Pass 1 of 2, which culls the front-facing drawings (clockwise on the screen)';
const culledBackCw = 'Pass 2 of 2, which culls the back-facing drawings (counter-clockwise on the screen)';
const onePass = 'The one pass, which culls nothing';
const blended = 'drawn and blended over what was there: ';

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
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
  // These tests read the replayed picture itself: the marks over it (the
  // step's outline) are the lesson tests'.
  await v.page.evaluate(() => ['marks', 'differs'].forEach((id) =>
    document.getElementById(id).style.setProperty('visibility', 'hidden', 'important')));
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
// steps how their words begin and the colour at the centre, where the back
// face lies behind the front one.
const cases = [
  ['transparency on: the far faces first, then the near one blended over them', '', 12, (e) => [
    [1, `Step 1 of 12. ${culledFront}: image 1 (a near side), front-facing, so culled: it adds none of its `,
      e.black],
    [2, `Step 2 of 12. ${culledFront}: image 2 (a far side), ${blended}`, e.backAlone],
    [3, `Step 3 of 12. ${culledFront}: image 3 (a far side), ${blended}`, e.backAlone],
    [6, `Step 6 of 12. ${culledFront}: image 6 (a far side), ${blended}`, e.backAlone],
    [7, `Step 7 of 12. ${culledBack}: image 1 (a near side), ${blended}`, e.twoPasses],
    [8, `Step 8 of 12. ${culledBack}: image 2 (a far side), back-facing, so culled: it adds none of its `,
      e.twoPasses],
  ]],
  ["after 'f': the near face first, and the far ones then fail the depth test", 'f', 12, (e) => [
    [1, `Step 1 of 12. ${culledFrontCw}: image 1 (a near side), ${blended}`, e.clockwise],
    [2, `Step 2 of 12. ${culledFrontCw}: image 2 (a far side), front-facing, so culled: it adds none of its `,
      e.clockwise],
    [7, `Step 7 of 12. ${culledBackCw}: image 1 (a near side), back-facing, so culled: it adds none of its `,
      e.clockwise],
    [8, `Step 8 of 12. ${culledBackCw}: image 2 (a far side), drawn, but the depth test rejected all `,
      e.clockwise],
  ]],
  ["after 't': one opaque pass", 't', 6, (e) => [
    [1, `Step 1 of 6. ${onePass}: image 1 (a near side), drawn opaque, covering what was there: `, e.front],
    [2, `Step 2 of 6. ${onePass}: image 2 (a far side), drawn, but the depth test rejected all `, e.front],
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
        const said = await v.page.locator('#order-step').textContent();
        assert.ok(said.startsWith(words), `step ${at} says: ${said}`);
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
    await v.page.locator('#order-step').getByText('Step 12 of 12.', { exact: false }).waitFor({ timeout: limit(20000) });
    assert.ok(await v.page.getByRole('button', { name: 'Play', exact: true }).isVisible());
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
    const start = [['Transparency on t', 'true'], ['Orthographic off p', 'false'],
      ['Clockwise is front-facing off f', 'false'], ['Spin off space', 'false']];
    assert.deepEqual(await modes(), start);
    // One key at a time, each changing its own button alone.
    const switched = [['Transparency off t', 'false'], ['Orthographic on p', 'true'],
      ['Clockwise is front-facing on f', 'true'], ['Spin on space', 'true']];
    for (const [i, key] of ['t', 'p', 'f', 'Space'].entries()) {
      await v.page.keyboard.press(key);
      assert.deepEqual(await modes(), [...switched.slice(0, i + 1), ...start.slice(i + 1)], `after ${key}`);
    }
    // As toggle buttons whose names stay: the state is theirs to say, and the
    // word beside the name is not part of it.
    for (const name of ['Transparency t', 'Orthographic p', 'Clockwise is front-facing f', 'Spin space'])
      await v.page.getByRole('button', { name, exact: true }).click();
    assert.deepEqual(await modes(), start);
    assert.equal(await v.page.getByRole('button', { name: 'Transparency t', pressed: true }).count(), 1);
    assert.equal(await v.page.getByRole('button', { name: 'Spin space', pressed: false }).count(), 1);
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

// Where GL's own definitions put a point of the cube, in the program's
// pixels: turned `x` then `y` degrees (each arrow key 5), scaled to `half`
// (2 x 0.75, a zoom key 1.0125 times more or less), then seen from (0, 0, 5)
// down -z through a 60-degree perspective, or through the orthographic box
// 3 each way.
function projected([px, py, pz], { x = 0, y = 0, half = 1.5, orthographic = false }) {
  const rad = (d) => d * Math.PI / 180;
  // About y first (the innermost rotation), then about x.
  let [a, b, c] = [px * half, py * half, pz * half];
  [a, c] = [a * Math.cos(rad(y)) + c * Math.sin(rad(y)), -a * Math.sin(rad(y)) + c * Math.cos(rad(y))];
  [b, c] = [b * Math.cos(rad(x)) - c * Math.sin(rad(x)), b * Math.sin(rad(x)) + c * Math.cos(rad(x))];
  let nx, ny;
  if (orthographic) {
    [nx, ny] = [a / 3, b / 3];
  } else {
    const f = 1 / Math.tan(rad(30)), depth = 5 - c;
    [nx, ny] = [f * a / depth, f * b / depth];
  }
  return [(nx + 1) * 320, (1 - ny) * 320];
}

// The program's pixels that differ between two pictures of the viewer.
function changed(before, after) {
  const s = after.width / 640;
  return (x, y) => {
    const i = (Math.floor(y * s) * after.width + Math.floor(x * s)) * after.channels;
    return [0, 1, 2].some((c) => Math.abs(after.data[i + c] - before.data[i + c]) > 8);
  };
}
function changedBox(before, after) {
  const s = after.width / 640, d = changed(before, after);
  let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
  for (let y = 0; y < after.height; ++y)
    for (let x = 0; x < after.width; ++x)
      if (d(x / s, y / s)) {
        left = Math.min(left, x); right = Math.max(right, x + 1);
        top = Math.min(top, y); bottom = Math.max(bottom, y + 1);
      }
  return left > right ? null : [left / s, top / s, right / s, bottom / s];
}

// The cube's sides, as the program names them, by the axis each is square to
// and its sign there; the corners (in any order) at +-1 on the other two.
const sides = { front: [2, 1], back: [2, -1], left: [0, -1], right: [0, 1], top: [1, 1], bottom: [1, -1] };
const sideOfImage = ['front', 'back', 'left', 'right', 'top', 'bottom'];
function cornersOf(side) {
  const [axis, sign] = sides[side];
  const [a, b] = [0, 1, 2].filter((k) => k !== axis);
  return [[-1, -1], [1, -1], [1, 1], [-1, 1]].map(([u, w]) => {
    const p = [0, 0, 0];
    p[axis] = sign; p[a] = u; p[b] = w;
    return p;
  });
}

// Each face, as its step adds it, changes exactly the pixels GL's matrices
// put it on: the box of what changed is its corners' box, and a point just
// inside each corner changed (to 4 pixels: an acute corner's last sliver
// covers no pixel's centre); a culled step changes nothing. The turns, the
// zoom, the perspective, the camera and the orthographic box each move them.
const placements = [
  ['turned 30 degrees right and 20 down, in perspective',
    [...Array(6).fill('ArrowRight'), ...Array(4).fill('ArrowDown')], { x: 20, y: 30 }],
  ['turned 25 degrees left and 15 up, zoomed in 8 times, orthographic',
    ['p', ...Array(5).fill('ArrowLeft'), ...Array(3).fill('ArrowUp'), ...Array(8).fill('z')],
    { x: -15, y: -25, half: 1.5 * 1.0125 ** 8, orthographic: true }],
  ['as it starts, zoomed out 10 times', Array(10).fill('x'), { half: 1.5 / 1.0125 ** 10 }],
];
for (const [name, keys, view] of placements) {
  test(`each face of the drawing order lies where GL's matrices put it, ${name}`, () =>
    withTestFaces(shared, { device: laptop }, async (v) => {
      for (const key of keys)
        await v.page.keyboard.press(key);
      await enterOrder(v);
      let before = null;
      for (let step = 1; step <= 12; ++step) {
        await goTo(v, step);
        const now = await v.picture();
        // Before the first step, the cleared frame: black.
        before ??= { ...now, data: Buffer.alloc(now.data.length) };
        const words = await v.page.locator('#order-step').textContent();
        // Image k is on the k-th side of the program's table.
        const side = sideOfImage[Number(words.match(/: image (\d) \(/)[1]) - 1];
        const box = changedBox(before, now);
        if (/culled|rejected all/.test(words)) {
          assert.equal(box, null, `${name}, step ${step} (${side}, culled) changed the picture`);
        } else {
          const corners = cornersOf(side).map((p) => projected(p, view));
          // The viewer shows what lies inside its 640 pixels.
          const clip = (t) => Math.min(Math.max(t, 0), 640);
          const want = [Math.min(...corners.map((c) => c[0])), Math.min(...corners.map((c) => c[1])),
            Math.max(...corners.map((c) => c[0])), Math.max(...corners.map((c) => c[1]))].map(clip);
          assert.ok(box && box.every((g, i) => Math.abs(g - want[i]) <= 4),
            `${name}, step ${step} (${side}) changed ${box?.map(Math.round)}, want ${want.map(Math.round)}`);
          const centre = [0, 1].map((k) => corners.reduce((t, c) => t + c[k], 0) / 4);
          for (const c of corners) {
            const length = Math.hypot(centre[0] - c[0], centre[1] - c[1]);
            const [x, y] = [0, 1].map((k) => c[k] + (centre[k] - c[k]) * 6 / length);
            if (x !== clip(x) || y !== clip(y))
              continue;
            assert.ok(changed(before, now)(x, y),
              `${name}, step ${step} (${side}): (${Math.round(x)}, ${Math.round(y)}), inside a corner, did not change`);
          }
        }
        before = now;
      }
    }));
}

// A teacher's path: End and Home, from the chooser too, which keeps its
// choice; a method chosen at the last step opens at its last step, the exact
// result still shown, and one chosen elsewhere at its first.
test('End and Home go to the last and the first step; a method chosen at the last step opens at its last, ' +
  'the exact result still shown', () => withTestFaces(shared, { device: laptop }, async (v) => {
  await enterOrder(v);
  const words = () => v.page.locator('#order-step').textContent();
  const flipped = () => v.page.locator('#flip').getAttribute('aria-pressed');
  await v.page.keyboard.press('End');
  assert.match(await words(), /^Step 12 of 12\./);
  await v.page.keyboard.press('Home');
  assert.match(await words(), /^Step 1 of 12\./);
  await v.page.locator('#how').focus();
  await v.page.keyboard.press('End');
  assert.match(await words(), /^Step 12 of 12\./);
  assert.equal(await v.page.locator('#how').inputValue(), 'passes');
  await v.page.selectOption('#how', 'onePass');
  assert.match(await words(), /^Step 6 of 6\. The one pass/);
  await v.page.keyboard.press('e');
  assert.equal(await flipped(), 'true');
  await v.page.selectOption('#how', 'passes');
  assert.match(await words(), /^Step 12 of 12\./);
  assert.equal(await flipped(), 'true');
  await v.page.keyboard.press('Home');
  await v.page.selectOption('#how', 'onePass');
  assert.match(await words(), /^Step 1 of 6\./);
}));

// Scenes that teach at their start: the nested order only where one object
// lies inside another; two cubes overlapping wrong in their fixed order as
// the scene starts, right once turned half round, and the words say so.
test('the nested order is offered only in the cube inside the cube; two cubes overlapping say that the turn ' +
  'decides', () => withTestFaces(shared, { device: laptop }, async (v) => {
  await enterOrder(v);
  const words = () => v.page.locator('#order-step').textContent();
  const offered = () => v.page.locator('#how option[value="nested"]').evaluate((option) => !option.disabled);
  for (const [scene, want] of [['program', false], ['twoCubes', false], ['inner', true], ['crossing', false],
    ['cycle', false]]) {
    await v.page.selectOption('#scene', scene);
    assert.equal(await offered(), want, scene);
  }
  await v.page.selectOption('#scene', 'inner');
  await v.page.selectOption('#how', 'nested');
  await v.page.selectOption('#scene', 'twoCubes');
  assert.equal(await v.page.locator('#how').inputValue(), 'passes');
  await v.page.keyboard.press('End');
  assert.match(await words(), / pixels of the window differ from the exact result .* Drawn in a fixed order, the right cube first: from this turn it is the nearer, so the order is wrong here; turned half round, it is the farther, and the same order is right\. The turn decides\.$/);
  // Half round, by the arrow keys, 5 degrees each: the same order is right.
  await v.page.getByRole('button', { name: 'Leave' }).click();
  await v.focus();
  for (let i = 0; i < 36; ++i)
    await v.page.keyboard.press('ArrowRight');
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
  await v.page.selectOption('#scene', 'twoCubes');
  await v.page.keyboard.press('End');
  assert.match(await words(), / Here no pixel of the window differs from the exact result by more than 1, and no fragment came after a nearer one\. Drawn in a fixed order, the right cube first: from this turn it is the farther, so the order is right here; turned half round, it comes nearer, and the same order goes wrong\. The turn decides\.$/);
}));
