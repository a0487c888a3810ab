// Figures for the benchmarks, printed as JSON: what the order-independent
// methods cost on the GPU beside the program's two culled passes, in
// headless Chromium at 1280 x 800, the processor at its speed and slowed
// four times.
//
// - `draw`: each method's frame drawn on the screen at the drawing buffer's
//   size there (747 x 747) and waited for (a pixel read back), the lesson's
//   own modules on a canvas of the benchmark's: the scene's two culled
//   passes, depth peeling at the scene's full depth, weighted blending with
//   equal weights, the last two also in whole floats; rounds interleaved, ORVALIS_WEB_METHOD_ROUNDS (15) of 10
//   frames each, the median frame, ms; with each method's passes and its
//   targets' bytes.
// - `live`: the page itself, the cube inside the cube spinning, frames a
//   second over 3 s: the program alone, and with the drawing order open on
//   each GPU method drawn live over its frames.
import { launch, serve } from './harness.mjs';

import path from 'node:path';
import { fileURLToPath } from 'node:url';

const rounds = Number(process.env.ORVALIS_WEB_METHOD_ROUNDS || 15);
const webDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const server = await serve({ extra: { '/web/': webDir } });
const browser = await launch();
const device = { viewport: { width: 1280, height: 800 } };

async function slowed(rate) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  return { context, page };
}

async function draws(rate) {
  const { context, page } = await slowed(rate);
  await page.goto(`${server.origin}/web/text.js`);
  const got = await page.evaluate(async (rounds) => {
    const { scenesOf } = await import('/web/lesson/scenes.js');
    const { bufferSpace } = await import('/web/lesson/measure.js');
    const { registry } = await import('/web/lesson/methods.js');
    const { painterOf } = await import('/web/lesson/painter.js');
    const { depthPeel } = await import('/web/lesson/peel.js');
    const { weightedBlended } = await import('/web/lesson/weighted.js');
    const { exactResult } = await import('/web/lesson/exact.js');
    const { windowSpace } = await import('/web/lesson/measure.js');
    const { capabilitiesOf, targetsOf } = await import('/web/lesson/capable.js');
    const { recordedCube } = await import('/web/tests/recorded-cube.js');
    const { gl, recorded } = recordedCube({ turn: [25, -40], side: 747 });
    const can = capabilitiesOf(gl), p = painterOf(gl), one = new Uint8Array(4);
    const out = { format: can.format, drawBuffers: !!can.drawBuffers, depthTextures: can.depthTextures };
    for (const name of ['program', 'inner']) {
      const scene = scenesOf(recorded)[name], space = bufferSpace(gl), floats = { ...space, name: 'floats' };
      const depth = exactResult(gl, scene, windowSpace(scene)).result.layers;
      const methods = {
        passes: () => (p.show(scene, registry.passes.draws(scene), Infinity), { geometry: 2, screen: 0 }),
        peel: () => depthPeel(gl, scene, space, depth, { read: false, screen: true }).passes,
        weighted: () => weightedBlended(gl, scene, space, 'equal', { read: false, screen: true }).passes,
        // The same in whole floats, beside the half floats the engine is
        // given, in targets of their own.
        peelFloats: () => depthPeel(gl, scene, floats, depth, { read: false, screen: true, format: 'float' }).passes,
        weightedFloats: () => weightedBlended(gl, scene, floats, 'equal', { read: false, screen: true,
                                                                           format: 'float' }).passes,
      };
      const times = Object.fromEntries(Object.keys(methods).map((m) => [m, []]));
      const passes = {};
      for (let round = 0; round < rounds; ++round)
        for (const m of Object.keys(methods).sort(() => Math.random() - 0.5)) {
          passes[m] = methods[m]();
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
          const began = performance.now();
          for (let frame = 0; frame < 10; ++frame) {
            methods[m]();
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
          }
          times[m].push((performance.now() - began) / 10);
        }
      const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
      out[name] = { depth, side: gl.drawingBufferWidth, methods: Object.fromEntries(Object.keys(methods).map((m) => [m,
        { ms: median(times[m]), passes: passes[m],
          ...(m === 'passes' ? { targets: 0, bytes: 0 }
            : targetsOf(gl, m.endsWith('Floats') ? `floats ${m.replace('Floats', '')}` : `buffer ${m}`)) }])) };
    }
    return out;
  }, rounds);
  await context.close();
  return got;
}

// Frames a second over 3 s of the page spinning, each frame an animation frame.
const framesPerSecond = (page) => page.evaluate(() => new Promise((resolve) => {
  let frames = 0;
  const began = performance.now();
  const tick = () => {
    ++frames;
    if (performance.now() - began < 3000)
      requestAnimationFrame(tick);
    else
      resolve(frames * 1000 / (performance.now() - began));
  };
  requestAnimationFrame(tick);
}));

async function live(rate) {
  const { context, page } = await slowed(rate);
  await page.goto(server.origin + '/');
  await page.waitForFunction(() => !document.getElementById('order-start').disabled, null, { timeout: 60000 });
  const choose = (id, value) => page.evaluate(([id, value]) => {
    document.getElementById(id).value = value;
    document.getElementById(id).dispatchEvent(new Event('change'));
  }, [id, value]);
  const out = {};
  await page.locator('#commands button', { hasText: 'Spin' }).click();
  out.program = await framesPerSecond(page);
  await page.locator('#order-start').click();
  await page.waitForFunction(() => document.getElementById('order-step').textContent.startsWith('Step'));
  await page.locator('#order-play').click();
  await choose('scene', 'inner');
  for (const how of ['peel', 'weighted']) {
    await choose('how', how);
    out[how] = await framesPerSecond(page);
  }
  await context.close();
  return out;
}

const figures = {};
for (const rate of [1, 4])
  figures[`${rate}x`] = { draw: await draws(rate), live: await live(rate) };
await browser.close();
server.close();
console.log(JSON.stringify(figures, null, 2));
