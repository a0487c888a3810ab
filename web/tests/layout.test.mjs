// The page on the screens people have, portrait and landscape, from a small
// phone to a projector: once it has loaded, the whole viewer, square, and
// every command button are on screen without scrolling either way, and the
// viewer is not held to the program's 640 pixels; the program still draws
// the test faces as on any screen.
import { decodePng, useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { devices } from 'playwright-core';

const shared = useBrowser();
const desktop = (width, height) => ({ viewport: { width, height } });
const turned = (device) => ({ ...device, viewport: { width: device.viewport.height, height: device.viewport.width } });

const screens = [
  ['laptop 1280 x 800', desktop(1280, 800)],
  ['laptop 1366 x 768', desktop(1366, 768)],
  ['projector 1920 x 1080', desktop(1920, 1080)],
  ['iPhone 13, portrait', devices['iPhone 13']],
  ['iPhone 13, landscape', turned(devices['iPhone 13'])],
  ['Pixel 7, portrait', devices['Pixel 7']],
  ['Pixel 7, landscape', turned(devices['Pixel 7'])],
  ['iPad, portrait', devices['iPad (gen 7)']],
  ['iPad, landscape', turned(devices['iPad (gen 7)'])],
  ['the smallest, 320 x 480', desktop(320, 480)],
  ['the smallest turned, 480 x 320', desktop(480, 320)],
];

for (const [name, device] of screens) {
  test(`${name}: the viewer, square, and every command on screen, no scrolling`, () =>
    withTestFaces(shared, { device, focus: false }, async (v, e) => {
      const fit = await v.page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect().toJSON();
        return {
          width: innerWidth, height: innerHeight,
          scroll: [document.documentElement.scrollWidth, scrollX, scrollY],
          viewer: box(document.getElementById('viewer')),
          buttons: [...document.querySelectorAll('#commands button:not([hidden])')].map((b) => [b.textContent, box(b)]),
        };
      });
      const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= fit.width && b.bottom <= fit.height;
      assert.equal(fit.width, device.viewport.width);
      assert.deepEqual(fit.scroll, [fit.width, 0, 0], 'the page scrolls');
      assert.ok(inside(fit.viewer), `the viewer at ${JSON.stringify(fit.viewer)} in ${fit.width} x ${fit.height}`);
      assert.equal(fit.viewer.width, fit.viewer.height);
      for (const [label, box] of fit.buttons)
        assert.ok(inside(box), `${label} at ${JSON.stringify(box)} in ${fit.width} x ${fit.height}`);
      // The ten commands, the modes as the program starts, and, where the
      // browser offers it, Full screen.
      assert.deepEqual(fit.buttons.map(([label]) => label).slice(0, 10), ['Transparency on t', 'Orthographic off p',
        'Clockwise is front-facing off f', 'Zoom in z', 'Zoom out x', 'Spin off space',
        'Reset the turn middle button', 'Quit q', 'Drawing order', 'Save picture']);
      // Larger than the program's window wherever the screen has room for it.
      if (Math.min(fit.width, fit.height) >= 1000)
        assert.ok(fit.viewer.width > 640, `the viewer is ${fit.viewer.width} px`);
      await v.shows(320, 320, e.twoPasses, e.tolerance);
    }));
}

for (const ratio of [1, 2, 3]) {
  test(`at a pixel ratio of ${ratio} the drawing buffer is the viewer's size in device pixels, up to 2048, ` +
    'and follows a resize', () =>
    withTestFaces(shared, { device: { viewport: { width: 800, height: 1000 }, deviceScaleFactor: ratio } },
      async (v, e) => {
        const sizes = () => v.page.evaluate(() => {
          const canvas = document.getElementById('viewer');
          return [canvas.width, canvas.height, canvas.getBoundingClientRect().width];
        });
        const expect = (css) => Math.min(2048, Math.round(css * ratio));
        const [width, height, css] = await sizes();
        assert.deepEqual([width, height], [expect(css), expect(css)]);
        await v.page.setViewportSize({ width: 600, height: 1000 });
        await v.page.waitForFunction((w) => document.getElementById('viewer').width !== w, width);
        const [after, , afterCss] = await sizes();
        assert.equal(after, expect(afterCss));
        // The program's window is still 640 x 640: its picture and a drag are the same.
        await v.shows(320, 320, e.twoPasses, e.tolerance);
        const { x, y } = await v.origin();
        const scale = afterCss / 640;
        await v.page.mouse.move(x + 100 * scale, y + 320 * scale);
        await v.page.mouse.down();
        await v.page.mouse.move(x + 550 * scale, y + 320 * scale, { steps: 4 });
        await v.page.mouse.up();
        await v.shows(320, 320, e.leftOverRight, e.tolerance);
      }));
}

test('at a pixel ratio of 2 a cube edge goes from black to the face within one device pixel', () =>
  withTestFaces(shared, { device: { viewport: { width: 800, height: 1000 }, deviceScaleFactor: 2 }, focus: false },
    async (v, e) => {
      await v.shows(320, 320, e.twoPasses, e.tolerance);
      const box = await v.page.locator('#viewer').boundingBox();
      const shot = decodePng(await v.page.screenshot({ clip: box, scale: 'device' }));
      // Along the middle row, from inside the front face out to the black
      // beyond the cube's right edge.
      const row = Math.floor(shot.height / 2);
      const at = (i) => [...shot.data.subarray((row * shot.width + i) * shot.channels,
        (row * shot.width + i) * shot.channels + 3)];
      const from = Math.floor(shot.width * 520 / 640), to = Math.floor(shot.width * 600 / 640);
      let black = from;
      while (black < to && !at(black).every((c) => c <= e.tolerance))
        ++black;
      assert.ok(black < to, 'no black beyond the cube');
      // Pixels between the last one like its inner neighbour and the black: the edge's blur.
      let blur = 0;
      for (let i = black - 1; i > from && at(i).some((c, k) => Math.abs(c - at(i - 1)[k]) > e.tolerance); --i)
        ++blur;
      assert.ok(blur <= 1, `the edge is ${blur} device pixels wide: ${[3, 2, 1, 0].map((d) => at(black - d)).join(' | ')}`);
    }));

test('full screen: the viewer larger, sharp, centred in its space beside the commands, taking the keys; Esc ' +
  'returns to the page without quitting', () =>
  withTestFaces(shared, { device: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 } }, async (v, e) => {
    const full = v.page.getByRole('button', { name: 'Full screen' });
    assert.equal(await full.getAttribute('aria-pressed'), 'false');
    const windowed = (await v.page.locator('#viewer').boundingBox()).width;
    await full.click();
    await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage' &&
      document.getElementById('full').getAttribute('aria-pressed') === 'true');
    const shown = () => v.page.evaluate(() => {
      const canvas = document.getElementById('viewer');
      return { box: canvas.getBoundingClientRect().toJSON(), buffer: canvas.width, width: innerWidth,
        height: innerHeight, focused: document.activeElement.id,
        space: document.getElementById('view').getBoundingClientRect().toJSON(),
        commands: document.getElementById('commands').getBoundingClientRect().toJSON() };
    });
    let s = await shown();
    const side = s.box.width;
    assert.equal(s.box.height, side);
    assert.ok(side > windowed && side >= s.height - 32, `${side} px in full screen, ${windowed} px before`);
    assert.ok(Math.abs(s.box.x + side / 2 - (s.space.x + s.space.width / 2)) <= 1 && s.box.y >= 0 &&
      s.box.y + side <= s.height && s.commands.x >= s.box.x + side && s.commands.right <= s.width, JSON.stringify(s));
    await v.page.waitForFunction((b) => document.getElementById('viewer').width === b, Math.min(2048, side * 2));
    assert.equal(s.focused, 'viewer');
    await v.shows(320, 320, e.twoPasses, e.tolerance);
    await v.page.keyboard.press('t');
    await v.shows(320, 320, e.front, e.tolerance);
    await v.page.keyboard.press('Escape');
    await v.page.waitForFunction(() => document.fullscreenElement === null &&
      document.getElementById('full').getAttribute('aria-pressed') === 'false');
    assert.equal(await v.page.locator('#ended').textContent(), '');
    s = await shown();
    assert.ok(s.box.width < side, 'the viewer is still full size');
    await v.page.keyboard.press('t');
    await v.shows(320, 320, e.twoPasses, e.tolerance);
  }));
