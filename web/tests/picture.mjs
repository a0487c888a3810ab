// node web/tests/picture.mjs OUT.png [phone|full]: a documents' picture of the
// web page's first screen, taken by the tests' browser, with the demo's own
// images and the cube turned by a real drag as in the native pictures. With
// "phone", on a 412 CSS px phone (Playwright's Pixel 7, touch on), turned by
// a finger; else on a 1280 x 800 laptop, and with "full" in full screen
// there, entered with the page's button.
//
// node web/tests/picture.mjs OUT.png history|contrast: the same turned cube
// on the laptop, in its drawing order at the last step: one pixel's history
// beside it, or the contrast of one blended pass without culling, its
// pixels that come out otherwise marked.
//
// node web/tests/picture.mjs DIR inner: the same turned cube on the laptop,
// in its drawing order's scene of a smaller cube inside it, at the last step:
// DIR/passes.png, the viewer after the two culled passes of each cube in
// turn, and DIR/exact.png, the exact result.
//
// node web/tests/picture.mjs DIR independent: the same, the cube inside it,
// by the order-independent methods: DIR/peel-K.png, depth peeling after
// each layer K, DIR/weighted.png, weighted blending with equal weights, and
// DIR/exact.png, the exact result.
//
// node web/tests/picture.mjs DIR over: the same turned cube on the laptop,
// its two culled passes' frame over the page on white: DIR/washed.png with
// the program's blend and a clear alpha of 0, DIR/mended.png with the
// separate blend and a clear alpha of 1.
//
// node web/tests/picture.mjs DIR order: the same turned cube on the laptop,
// its drawing order step by step: DIR/step-N.png, the viewer at each step,
// and DIR/captions.txt, a short caption for each, one a line.
import { launch, openPage, serve, touch } from './harness.mjs';

import { devices } from 'playwright-core';
import fs from 'node:fs';

const [out, kind] = process.argv.slice(2);
const phone = kind === 'phone';
const full = kind === 'full';
const order = kind === 'order';
const inner = kind === 'inner';
const independent = kind === 'independent';
const overPage = kind === 'over';
const lesson = kind === 'history' || kind === 'contrast';
const server = await serve();
const browser = await launch();
const viewer = await openPage(browser, server.origin,
  { device: phone ? devices['Pixel 7'] : { viewport: { width: 1280, height: 800 } } });
await viewer.page.waitForFunction(() => document.getElementById('stdout').textContent.includes('\n'));
if (full) {
  await viewer.page.locator('#full').click();
  await viewer.page.waitForFunction(() => document.fullscreenElement);
  await viewer.page.waitForTimeout(300);
}
// 150 of the program's pixels right and 175 down, as in the native pictures.
const from = await viewer.at(320, 320), to = await viewer.at(470, 495);
if (phone) {
  await touch(viewer.page, 'touchStart', [from]);
  for (let i = 1; i <= 10; ++i)
    await touch(viewer.page, 'touchMove', [{ x: from.x + (to.x - from.x) * i / 10, y: from.y + (to.y - from.y) * i / 10 }]);
  await touch(viewer.page, 'touchEnd', []);
} else {
  await viewer.page.mouse.move(from.x, from.y);
  await viewer.page.mouse.down();
  await viewer.page.mouse.move(to.x, to.y);
  await viewer.page.mouse.up();
}
await viewer.page.waitForTimeout(500);
if (order) {
  await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
  await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
  const captions = [];
  for (let at = 1; ; ++at) {
    const next = viewer.page.getByRole('button', { name: 'Next', exact: true });
    const words = await viewer.page.locator('#order-step').textContent();
    const [, pass, image, near, did] =
      words.match(/Step \d+ of \d+\. (?:Pass (\d+)|The one pass)[^:]*: image (\d+) \(a (near|far) side\), (.*)/);
    const what = /culled/.test(did) ? 'culled' : /rejected all/.test(did) ? 'behind' : 'drawn';
    // Two lines, as ImageMagick reads a label: \\n breaks it.
    captions.push(`${at}. pass ${pass || 1}: image ${image}\\n${near}, ${what}`);
    await viewer.page.locator('#viewer').screenshot({ path: `${out}/step-${at}.png`, scale: 'css' });
    if (await next.isDisabled())
      break;
    await next.click();
  }
  fs.writeFileSync(`${out}/captions.txt`, captions.join('\n') + '\n');
} else if (inner) {
  await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
  await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
  await viewer.page.selectOption('#scene', 'inner');
  for (const how of ['passes', 'reference']) {
    await viewer.page.selectOption('#how', how);
    const next = viewer.page.getByRole('button', { name: 'Next', exact: true });
    while (await next.isEnabled())
      await next.click();
    await viewer.page.evaluate(() => {
      for (const id of ['marks', 'differs'])
        document.getElementById(id).style.visibility = 'hidden';
    });
    await viewer.page.locator('#viewer').screenshot({ path: `${out}/${how === 'passes' ? 'passes' : 'exact'}.png`,
                                                       scale: 'css' });
  }
} else if (independent) {
  await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
  await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
  await viewer.page.selectOption('#scene', 'inner');
  const shoot = async (name) => {
    await viewer.page.evaluate(() => {
      for (const id of ['marks', 'differs'])
        document.getElementById(id).style.visibility = 'hidden';
    });
    await viewer.page.locator('#viewer').screenshot({ path: `${out}/${name}.png`, scale: 'css' });
  };
  await viewer.page.selectOption('#how', 'peel');
  await viewer.page.keyboard.press('Home');
  const next = viewer.page.getByRole('button', { name: 'Next', exact: true });
  for (let layer = 1; ; ++layer) {
    await shoot(`peel-${layer}`);
    if (await next.isDisabled())
      break;
    await next.click();
  }
  await viewer.page.selectOption('#how', 'weighted');
  await shoot('weighted');
  await viewer.page.selectOption('#how', 'reference');
  await shoot('exact');
} else if (overPage) {
  await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
  await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
  await viewer.page.keyboard.press('End');
  await viewer.page.getByRole('button', { name: 'Over the page' }).click();
  await viewer.page.evaluate(() => {
    for (const id of ['marks', 'differs'])
      document.getElementById(id).style.visibility = 'hidden';
  });
  await viewer.page.locator('#viewer-box').screenshot({ path: `${out}/washed.png`, scale: 'css' });
  await viewer.page.selectOption('#over-blend', 'separate');
  await viewer.page.selectOption('#clear-alpha', '1');
  await viewer.page.locator('#viewer-box').screenshot({ path: `${out}/mended.png`, scale: 'css' });
} else if (lesson) {
  await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
  await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
  if (kind === 'contrast')
    await viewer.page.selectOption('#how', 'onePass');
  const next = viewer.page.getByRole('button', { name: 'Next', exact: true });
  while (await next.isEnabled())
    await next.click();
  if (kind === 'history') {
    // A pixel where a far side shows through the near one.
    const pixel = await viewer.at(473.5, 304.5);
    await viewer.page.mouse.click(pixel.x, pixel.y);
    await viewer.page.locator('#history-list li').first().waitFor();
  }
  await viewer.page.mouse.move(0, 0);
  await viewer.page.screenshot({ path: out, scale: 'css' });
} else {
  await viewer.page.screenshot({ path: out, scale: 'css' });
}
await browser.close();
server.close();
