// Figures of the web page for the benchmarks, in the tests' headless
// Chromium, printed as JSON: the bytes the page transfers without the face
// images, the time from navigation to the first frame drawn after the program
// started, and the time per frame while the cube spins, with frames not held
// to a display's refresh rate. Medians of ORVALIS_WEB_ROUNDS (5) fresh pages.
import { launch, serve } from './harness.mjs';

const rounds = Number(process.env.ORVALIS_WEB_ROUNDS || 5);

// Run in every frame before its scripts: counts animation frames, and notes
// when the first one after the program printed its help text ended.
function countFrames() {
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
const frames = (page) => page.evaluate(() => document.getElementById('viewer').contentWindow.orvalisFrames);

const server = await serve();
const browser = await launch(['--disable-gpu-vsync', '--disable-frame-rate-limit']);
const firstFrame = [], frameTime = [];
let transfer = 0;
for (let round = 0; round < rounds; ++round) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1200 } });
  await page.addInitScript(countFrames);
  const bodies = [];
  page.on('response', (r) => {
    if (!r.url().includes('/faces/'))
      bodies.push(r.body().then((b) => b.length));
  });
  await page.goto(server.origin + '/');
  await page.waitForFunction(() => document.getElementById('viewer').contentWindow?.orvalisFrames?.first);
  firstFrame.push(await page.evaluate(() =>
    document.getElementById('viewer').contentWindow.orvalisFrames.first - performance.timeOrigin));
  transfer = (await Promise.all(bodies)).reduce((a, b) => a + b, 0);

  const box = await page.locator('#viewer').boundingBox();
  await page.mouse.move(box.x + 320, box.y + 320);
  await page.mouse.down();
  await page.mouse.move(box.x + 420, box.y + 380);
  await page.mouse.up();
  await page.keyboard.press('Space');
  await page.waitForTimeout(300);
  const before = (await frames(page)).count, start = Date.now();
  await page.waitForTimeout(2000);
  frameTime.push((Date.now() - start) / ((await frames(page)).count - before));
  await page.close();
}
await browser.close();
server.close();
console.log(JSON.stringify({ rounds, transfer_bytes: transfer, first_frame_ms: median(firstFrame),
  frame_ms: median(frameTime) }));
