// Figures for the benchmarks, printed as JSON: the exact result shown in the
// drawing order at the screen's own size, the processor slowed four times,
// at two sizes of the drawing buffer (a 1280 x 800 laptop at pixel ratios 1
// and 2). For each scene: its two culled passes chosen and taken to the last
// step, then the exact result flipped to, then the exact result chosen as
// the method, each from the press to the animation frame after it; the
// medians over ORVALIS_WEB_SCREEN_ROUNDS (3) fresh pages, ms.
import { launch, serve, slowedOrder } from './harness.mjs';

const rounds = Number(process.env.ORVALIS_WEB_SCREEN_ROUNDS || 3);
const sceneNames = ['program', 'twoCubes', 'inner', 'crossing', 'cycle'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serve();
const browser = await launch();
const figures = {};
for (const ratio of [1, 2]) {
  const times = {};
  let side = 0;
  for (let round = 0; round < rounds; ++round) {
    const { context, page } = await slowedOrder(browser, server.origin,
                                                { viewport: { width: 1280, height: 800 }, deviceScaleFactor: ratio });
    side = await page.evaluate(() => document.getElementById('viewer').width);
    // From the call to the animation frame after it.
    const timed = (what, args) => page.evaluate(([what, args]) => new Promise((resolve) => {
      const began = performance.now();
      const choose = (id, value) => {
        document.getElementById(id).value = value;
        document.getElementById(id).dispatchEvent(new Event('change'));
      };
      const toLast = () => {
        const next = document.getElementById('order-next');
        while (!next.disabled)
          next.click();
      };
      if (what === 'passes') {
        document.getElementById('scene').value = args;
        choose('how', 'passes');
        toLast();
      } else if (what === 'flip') {
        document.getElementById('flip').click();
      } else {
        document.getElementById('flip').click();
        choose('how', 'reference');
        toLast();
      }
      requestAnimationFrame(() => resolve(performance.now() - began));
    }), [what, args]);
    for (const scene of sceneNames)
      for (const what of ['passes', 'flip', 'reference'])
        (times[`${scene} ${what}`] ??= []).push(await timed(what, scene));
    await context.close();
  }
  figures[`buffer ${side}`] = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, Math.round(median(v))]));
}
await browser.close();
server.close();
console.log(JSON.stringify(figures, null, 2));
