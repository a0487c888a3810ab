// Figures of the web page for the benchmarks, in the tests' headless
// Chromium, printed as JSON: the bytes the page transfers without the face
// images; the time from navigation to the first frame drawn after the program
// started, and the time per frame while the cube spins, with frames not held
// to a display's refresh rate; and the same two times of the floor page
// (bench/web-floor.html), which does in plain WebGL the least that frame
// needs. Page and floor alternate on fresh pages, ORVALIS_WEB_ROUNDS (7) of
// each; each figure is the median.
import { launch, serve } from './harness.mjs';

import path from 'node:path';
import { fileURLToPath } from 'node:url';

const rounds = Number(process.env.ORVALIS_WEB_ROUNDS || 7);
const benchDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'bench');

// Run in every frame of the page before its scripts: counts animation frames,
// and notes when the first one after the program printed its help text ended.
function countFrames() {
  if (window.orvalisFrames || location.pathname.startsWith('/floor/'))
    return;
  const request = window.requestAnimationFrame.bind(window);
  window.orvalisFrames = { count: 0, first: null };
  window.requestAnimationFrame = (callback) => request((t) => {
    callback(t);
    window.orvalisFrames.count++;
    if (window.orvalisFrames.first === null && window.parent.document.getElementById('stdout')?.textContent)
      window.orvalisFrames.first = performance.timeOrigin + performance.now();
  });
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serve({ extra: { '/floor/': benchDir } });
const browser = await launch(['--disable-gpu-vsync', '--disable-frame-rate-limit']);

// One fresh page: its first frame after navigation, its frame while spinning,
// and the bytes it fetched but the face images.
async function measure(url, frames, spin) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1200 } });
  await page.addInitScript(countFrames);
  const bodies = [];
  page.on('response', (r) => {
    if (!r.url().includes('/faces/'))
      bodies.push(r.body().then((b) => b.length));
  });
  await page.goto(url);
  await page.waitForFunction(frames);
  const first = await page.evaluate(frames) - await page.evaluate(() => performance.timeOrigin);
  const transfer = (await Promise.all(bodies)).reduce((a, b) => a + b, 0);
  await spin(page);
  await page.waitForTimeout(300);
  const before = (await page.evaluate(`(${frames})(true)`)), start = Date.now();
  await page.waitForTimeout(2000);
  const frame = (Date.now() - start) / ((await page.evaluate(`(${frames})(true)`)) - before);
  await page.close();
  return { first, frame, transfer };
}

// The first frame's time, or with `count` the frames so far.
const pageFrames = (count) => {
  const f = document.getElementById('viewer').contentWindow?.orvalisFrames;
  return count ? f.count : f?.first;
};
const floorFrames = (count) => count ? window.orvalisFrames.count : window.orvalisFrames.first;

// The page's cube turned by a drag, then spun with the space bar.
async function spinPage(page) {
  const box = await page.locator('#viewer').boundingBox();
  await page.mouse.move(box.x + 320, box.y + 320);
  await page.mouse.down();
  await page.mouse.move(box.x + 420, box.y + 380);
  await page.mouse.up();
  await page.keyboard.press('Space');
}

const results = { page: [], floor: [] };
for (let round = 0; round < rounds; ++round) {
  results.page.push(await measure(server.origin + '/', pageFrames, spinPage));
  results.floor.push(await measure(server.origin + '/floor/web-floor.html', floorFrames, async () => {}));
}
await browser.close();
server.close();
const figure = (which, name) => median(results[which].map((r) => r[name]));
console.log(JSON.stringify({
  rounds, transfer_bytes: results.page[0].transfer,
  first_frame_ms: figure('page', 'first'), frame_ms: figure('page', 'frame'),
  floor_first_frame_ms: figure('floor', 'first'), floor_frame_ms: figure('floor', 'frame'),
}));
