// The page on phones, with Playwright's device descriptors (touch on): one
// finger turns the cube, two pinch, and every button does what its key or the
// middle button does, checked by the same colours as the desktop tests.
import { touch, useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { devices } from 'playwright-core';

const cx = 320, cy = 320;
const shared = useBrowser();
const phone = devices['Pixel 7']; // 412 CSS px wide

const run = (device, body) => withTestFaces(shared, { device, focus: false }, body);

// A finger from one of the program's pixels to another, in small steps.
async function drag(v, from, to, steps = 12) {
  const a = await v.at(...from), b = await v.at(...to);
  await touch(v.page, 'touchStart', [a]);
  for (let i = 1; i <= steps; ++i)
    await touch(v.page, 'touchMove', [{ x: a.x + (b.x - a.x) * i / steps, y: a.y + (b.y - a.y) * i / steps }]);
  await touch(v.page, 'touchEnd', []);
}

test('one finger turns the cube as a left drag does, and the page stays put', () => run(phone, async (v, e) => {
  // 450 of the program's pixels right is 90 degrees about y, on any screen.
  await drag(v, [100, cy], [550, cy]);
  await v.shows(cx, cy, e.leftOverRight, e.tolerance);
  // A finger that leaves the canvas neither scrolls nor navigates.
  await drag(v, [cx, 600], [cx, 1400]);
  assert.equal(await v.page.evaluate(() => scrollY), 0);
  assert.match(v.page.url(), /\/$/);
}));

test('a tap is one press and one release of the left button, as a click gives the program, and no more', () =>
  run(phone, async (v) => {
    const since = await v.callCount();
    const at = await v.at(320, 320);
    await v.page.touchscreen.tap(at.x, at.y);
    // The browser's own mouse events for a tap would come after the touch's.
    await v.page.waitForTimeout(300);
    const mouse = (await v.calls(since)).filter((c) => c.args.length === 4).map((c) => c.args);
    // GLUT_LEFT_BUTTON, GLUT_DOWN then GLUT_UP, where the finger was.
    assert.deepEqual(mouse, [[0, 0, 320, 320], [0, 1, 320, 320]]);
  }));

test('two fingers pinch: apart zooms in, back to the start leaves the size, nothing turns', () =>
  run(phone, async (v, e) => {
    const fingers = async (type, half) =>
      touch(v.page, type, [await v.at(cx - half, cy), await v.at(cx + half, cy)]);
    // 100 -> 104: a ratio of 1.04, three steps of 1.0125, as three 'z'.
    await fingers('touchStart', 50);
    for (const half of [50.5, 51, 51.5, 52])
      await fingers('touchMove', half);
    await v.shows(cx + 245, cy, e.frontOverRight, e.tolerance);
    for (const half of [51.5, 51, 50.5, 50])
      await fingers('touchMove', half);
    await touch(v.page, 'touchEnd', []);
    await v.shows(cx + 245, cy, e.black, 0);
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }));

test('a pinch whose second finger lands after the first has moved turns nothing, and zooms', () =>
  run(phone, async (v, e) => {
    // The first finger presses and turns the cube 50 degrees before the
    // second lands: the left face would be in the middle.
    const first = await v.at(cx - 150, cy), moved = await v.at(cx + 100, cy);
    await touch(v.page, 'touchStart', [first]);
    const before = await v.picture();
    await touch(v.page, 'touchMove', [moved]);
    await v.changesFrom(before);
    const fingers = async (type, spread) =>
      touch(v.page, type, [moved, await v.at(cx + 100 + spread, cy)]);
    // The second lands 120 pixels right of the first, which stays; then it
    // moves out to 126: a ratio of 1.05, three steps of 1.0125.
    await fingers('touchStart', 120);
    for (const spread of [122, 124, 126])
      await fingers('touchMove', spread);
    await touch(v.page, 'touchEnd', []);
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    await v.shows(cx + 245, cy, e.frontOverRight, e.tolerance);
  }));

// Taps every command button and checks what each did, as its key or the
// middle button would.
async function everyButton(v, e) {
  await tap(v, 'Transparency t');
  await v.shows(cx, cy, e.front, e.tolerance);
  await tap(v, 'Transparency t');
  await tap(v, 'Clockwise is front-facing f');
  await v.shows(cx, cy, e.clockwise, e.tolerance);
  await tap(v, 'Clockwise is front-facing f');
  await tap(v, 'Orthographic p');
  await v.shows(cx + 200, cy, e.black, 0);
  await v.shows(cx + 150, cy, e.twoPasses, e.tolerance);
  await tap(v, 'Orthographic p');
  for (let i = 0; i < 3; ++i)
    await tap(v, 'Zoom in z');
  await v.shows(cx + 245, cy, e.frontOverRight, e.tolerance);
  for (let i = 0; i < 3; ++i)
    await tap(v, 'Zoom out x');
  await v.shows(cx + 245, cy, e.black, 0);

  await drag(v, [100, cy], [550, cy]);
  await v.shows(cx, cy, e.leftOverRight, e.tolerance);
  await tap(v, 'Reset the turn middle button');
  await v.shows(cx, cy, e.twoPasses, e.tolerance);

  await drag(v, [cx, cy], [cx + 50, cy + 20]);
  const before = await v.picture();
  await tap(v, 'Spin space');
  await v.changesFrom(before);
  await tap(v, 'Spin space');

  await tap(v, 'Quit q');
  await v.page.getByText('The program ended with exit status 1.').waitFor();
  assert.equal(await v.page.evaluate(() => document.activeElement.id), 'again');
}

async function tap(v, label) {
  const box = await v.page.getByRole('button', { name: label }).boundingBox();
  await v.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('every button, tapped, does what its key or the middle button does, and again after a restart', () =>
  run(phone, async (v, e) => {
    await everyButton(v, e);
    await tap(v, 'Start it again');
    await v.waitForHelp(e.help);
    // The new viewer is scrolled into view, whole, with the focus.
    const view = await v.page.evaluate(() => ({ box: document.getElementById('viewer').getBoundingClientRect().toJSON(),
      height: innerHeight, focused: document.activeElement.id }));
    assert.ok(view.box.top >= 0 && view.box.bottom <= view.height, `the viewer at ${view.box.top}..${view.box.bottom}`);
    assert.equal(view.focused, 'viewer');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    await everyButton(v, e);
  }));

// Upright, with the drawing order open, Copy link and Full screen stay on
// the screen, beside the replay's own buttons, and Copy link gives the link.
test('on an upright 360 x 640 phone the drawing order keeps Copy link and Full screen on the screen', () =>
  run({ ...devices['Galaxy S5'], viewport: { width: 360, height: 640 } }, async (v) => {
    await v.page.getByRole('button', { name: 'Drawing order' }).tap();
    await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
    const boxes = await v.page.evaluate(() => Object.fromEntries(['copy-link', 'full', 'order-next', 'viewer']
      .map((id) => [id, document.getElementById(id).getBoundingClientRect().toJSON()])));
    for (const [id, b] of Object.entries(boxes))
      assert.ok(b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= 360 && b.bottom <= 640,
        `${id} at ${JSON.stringify(b)}`);
    assert.equal(await v.page.locator('#commands button[data-key="t"]').isVisible(), false);
    await v.page.getByRole('button', { name: 'Copy link' }).tap();
    await v.page.locator('#link-said').getByText(/^The (link to this view is copied|browser did not let the page copy the link; it is in the address bar): .*#/)
      .waitFor();
  }));
