// The page as a person uses it, in a real headless browser: the test faces
// chosen through the file chooser, then real keys, drags and clicks, checked
// by what the page prints and by the viewer's pixels in screenshots, with the
// same colours and tolerance as the native end-to-end test.
import { useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const cx = 320, cy = 320;
const shared = useBrowser();

const cases = [
  ['page loads: heading, help lines, two passes', async (v, e) => {
    assert.equal(await v.page.locator('h1').textContent(), e.title);
    assert.equal(await v.stdout(), e.help);
    assert.equal(await v.stderr(), '');
    assert.equal(await v.page.evaluate(() => getComputedStyle(document.getElementById('stderr')).borderLeftWidth),
      '0px', 'the empty standard error box is marked');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    // 200 pixels right the far face behind the front one is the right face.
    await v.shows(cx + 200, cy, e.frontOverRight, e.tolerance);
    await v.shows(cx + 245, cy, e.black, 0);
  }],
  ["'t' draws one opaque pass, and back", async (v, e) => {
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.front, e.tolerance);
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }],
  ["'f' switches the winding: the inside vanishes", async (v, e) => {
    await v.page.keyboard.press('f');
    await v.shows(cx, cy, e.clockwise, e.tolerance);
    await v.page.keyboard.press('f');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }],
  ["'p' switches to orthographic and back", async (v, e) => {
    await v.page.keyboard.press('p');
    await v.shows(cx + 200, cy, e.black, 0);
    await v.shows(cx + 150, cy, e.twoPasses, e.tolerance);
    await v.page.keyboard.press('p');
    await v.shows(cx + 200, cy, e.frontOverRight, e.tolerance);
  }],
  ["'z' and 'x' zoom in and out", async (v, e) => {
    for (let i = 0; i < 3; ++i)
      await v.page.keyboard.press('z');
    await v.shows(cx + 245, cy, e.frontOverRight, e.tolerance);
    for (let i = 0; i < 3; ++i)
      await v.page.keyboard.press('x');
    await v.shows(cx + 245, cy, e.black, 0);
  }],
  ['a left drag turns the cube, a middle click resets it', async (v, e) => {
    const { x, y } = await v.origin();
    // 450 pixels right is 90 degrees about y: the left face comes to the front.
    await v.page.mouse.move(x + 100, y + cy);
    await v.page.mouse.down();
    await v.page.mouse.move(x + 550, y + cy);
    await v.page.mouse.up();
    await v.shows(cx, cy, e.leftOverRight, e.tolerance);
    await v.page.mouse.click(x + cx, y + cy, { button: 'middle' });
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }],
  ['the spin keeps changing the picture, and the page does not scroll', async (v) => {
    const { x, y } = await v.origin();
    await v.page.mouse.move(x + cx, y + cy);
    await v.page.mouse.down();
    await v.page.mouse.move(x + cx + 50, y + cy + 20);
    await v.page.mouse.up();
    const before = await v.picture();
    await v.page.keyboard.press('Space');
    await v.changesFrom(before);
    assert.equal(await v.page.evaluate(() => window.scrollY), 0);
    await v.page.keyboard.press('Space');
  }],
  ['keyboard alone: Tab into the viewer with its ring, keys at once, out and back, every button, quit',
    async (v, e) => {
      const ring = [255, 214, 10];
      const focused = () => v.page.evaluate(() =>
        document.activeElement.id === 'viewer' ? 'viewer' : document.activeElement.textContent);
      // From the top of the page, the first Tab reaches the viewer.
      await v.page.locator('h1').click();
      await v.page.keyboard.press('Tab');
      assert.equal(await focused(), 'viewer');
      await v.shows(2, cy, ring, 8);
      await v.page.keyboard.press('t');
      await v.shows(cx, cy, e.front, e.tolerance);
      await v.page.keyboard.press('t');
      // Tab leaves the viewer for the buttons, in reading order; its ring goes.
      const labels = ['Transparency on t', 'Orthographic off p', 'Clockwise is front-facing off f', 'Zoom in z',
        'Zoom out x', 'Spin off space', 'Reset the turn middle button', 'Quit q', 'Drawing order', 'Save picture'];
      for (const label of labels) {
        await v.page.keyboard.press('Tab');
        assert.equal(await focused(), label);
      }
      await v.shows(2, cy, e.black, 0);
      for (let i = 1; i < labels.length; ++i)
        await v.page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'Transparency on t');
      await v.page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'viewer');
      await v.page.keyboard.press('Tab');
      // Enter and Space press a button.
      await v.page.keyboard.press('Enter');
      await v.shows(cx, cy, e.front, e.tolerance);
      await v.page.keyboard.press('Space');
      await v.shows(cx, cy, e.twoPasses, e.tolerance);
      for (let i = 0; i < 7; ++i)
        await v.page.keyboard.press('Tab');
      assert.equal(await focused(), 'Quit q');
      await v.page.keyboard.press('Enter');
      // The sentence is in a live region, and Start it again has the focus.
      const said = v.page.getByRole('status');
      await said.getByText('The program ended with exit status 1.').waitFor();
      assert.equal(await focused(), 'Start it again');
      await v.page.keyboard.press('Enter');
      await v.waitForHelp(e.help);
      assert.equal(await said.textContent(), '');
      await v.page.keyboard.press('p');
      await v.shows(cx + 200, cy, e.black, 0);
    }],
  ...[['Escape', 'Escape'], ['q', 'q'], ['Q', 'Shift+Q']].map(([name, key]) => [
    `quit key ${name} ends with exit status 1, and it starts again`, async (v, e) => {
      // A click on the canvas gives it the keyboard.
      const { x, y } = await v.origin();
      await v.page.mouse.click(x + 5, y + 5);
      await v.page.keyboard.press(key);
      await v.page.locator('#ended').waitFor({ state: 'visible' });
      assert.match(await v.page.locator('#ended').textContent(), /exit status 1\b/);
      // An ended program takes no more keys: its last picture stays.
      const last = (await v.picture()).data;
      await v.page.keyboard.press('t');
      // Nothing to wait for: the picture must stay. 300 ms is many frames.
      await v.page.waitForTimeout(300);
      assert.ok(last.equals((await v.picture()).data), 'an ended program answered a key');
      await v.page.locator('#again').click();
      await v.waitForHelp(e.help);
      assert.ok(await v.page.locator('#ended').isHidden());
      await v.shows(cx, cy, e.twoPasses, e.tolerance);
    }]),
];

// Each case starts the page afresh, with the test faces.
for (const [name, run] of cases)
  test(name, () => withTestFaces(shared, {}, run));
