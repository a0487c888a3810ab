// The page on the screens people have, portrait and landscape, from a small
// phone to a projector: once it has loaded, the whole viewer, square, and
// every command button are on screen without scrolling either way, and the
// viewer is not held to the program's 640 pixels; the program still draws
// the test faces as on any screen.
import { useBrowser, withTestFaces } from './harness.mjs';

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
          buttons: [...document.querySelectorAll('#commands button')].map((b) => [b.textContent, box(b)]),
        };
      });
      const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= fit.width && b.bottom <= fit.height;
      assert.equal(fit.width, device.viewport.width);
      assert.deepEqual(fit.scroll, [fit.width, 0, 0], 'the page scrolls');
      assert.ok(inside(fit.viewer), `the viewer at ${JSON.stringify(fit.viewer)} in ${fit.width} x ${fit.height}`);
      assert.equal(fit.viewer.width, fit.viewer.height);
      for (const [label, box] of fit.buttons)
        assert.ok(inside(box), `${label} at ${JSON.stringify(box)} in ${fit.width} x ${fit.height}`);
      assert.equal(fit.buttons.length, 8);
      // Larger than the program's window wherever the screen has room for it.
      if (Math.min(fit.width, fit.height) >= 1000)
        assert.ok(fit.viewer.width > 640, `the viewer is ${fit.viewer.width} px`);
      await v.shows(320, 320, e.twoPasses, e.tolerance);
    }));
}
