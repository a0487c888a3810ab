// Figures of the web page for the benchmarks, in the tests' headless
// Chromium, printed as JSON: the bytes the page transfers, without the face
// images and with them; when each phase of its start was reached, from
// navigation to the first frame, and the time per frame while the cube
// spins, with frames not held to a display's refresh rate; and the same of
// the floor page (bench/web-floor.html), which does in plain WebGL the least
// that frame needs. Page and floor alternate on fresh pages,
// ORVALIS_WEB_ROUNDS (9) of each; each figure is the median. Then the page's
// first frame on a slow mobile link (400 kbit/s, 400 ms of latency, the
// browser's own network emulation), ORVALIS_WEB_SLOW_ROUNDS (3) fresh pages.
// Last, on a 1280 x 800 screen, with the floor's canvas as large as the
// page's viewer: the first frame of page and floor alternating on fresh
// pages, ORVALIS_WEB_WIDE_ROUNDS (9) of each, each page traced by the
// browser (its tracing through the driver), and the renderer main thread's
// time from navigation to the first frame, by the kind of task it spent it
// on (each task's own time, its inner tasks apart), as medians. Then the
// drawing order: its first open, and each scene and method chosen, with the
// processor slowed four times, and each method's drawing time (below).
import { launch, serve, slowedOrder } from './harness.mjs';

import path from 'node:path';
import { fileURLToPath } from 'node:url';

const rounds = Number(process.env.ORVALIS_WEB_ROUNDS || 9);
const slowRounds = Number(process.env.ORVALIS_WEB_SLOW_ROUNDS || 3);
const wideRounds = Number(process.env.ORVALIS_WEB_WIDE_ROUNDS || 9);
const benchDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'bench');

// Run in the page before its scripts: notes, in ms from navigation, when
// each phase was first reached, and counts the animation frames asked for.
// The first frame is the animation frame after the first drawing: the one
// that shows it.
function phases() {
  const at = { document: performance.now() };
  const first = (name) => { if (!(name in at)) at[name] = performance.now(); };
  window.orvalisPhases = at;
  window.orvalisFrameCount = 0;
  const wrap = (prototype, name, before, after) => {
    const original = prototype[name];
    prototype[name] = function(...args) {
      before?.();
      const result = original.apply(this, args);
      after?.();
      return result;
    };
  };
  wrap(HTMLCanvasElement.prototype, 'getContext', () => first('contextAsked'), () => first('contextMade'));
  wrap(WebAssembly, 'compile', () => first('scriptsRun'));
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (...args) => instantiate(...args).then((made) => {
    first('moduleReady');
    return made;
  });
  wrap(WebGLRenderingContext.prototype, 'texImage2D', () => first('firstUpload'));
  const drawn = () => {
    if ('firstDrawing' in at)
      return;
    first('firstDrawing');
    requestAnimationFrame(() => {
      first('firstFrame');
      // When each file had arrived whole: the page's script and the chunks it
      // imports, the program's script and its WebAssembly, and the last face.
      for (const entry of performance.getEntriesByType('resource')) {
        const name = new URL(entry.name).pathname.split('/').pop().replace(/-[A-Z0-9]{8}\.js$/, '.js');
        const key = /^face\d/.test(name) ? 'facesArrived' : `${name}Arrived`;
        at[key] = Math.max(at[key] ?? 0, entry.responseEnd);
      }
      at.domContentLoaded = performance.getEntriesByType('navigation')[0].domContentLoadedEventStart;
      // For the trace: where the first frame is.
      performance.mark('orvalis-first-frame');
    });
  };
  wrap(WebGLRenderingContext.prototype, 'drawElements', drawn);
  wrap(WebGLRenderingContext.prototype, 'drawArrays', drawn);
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => request.call(window, (t) => {
    window.orvalisFrameCount++;
    callback(t);
  });
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const webDir = path.join(benchDir, '..', 'web');
const server = await serve({ extra: { '/floor/': benchDir, '/web/': webDir } });
// Another build's site, to measure beside this one.
const before = process.env.ORVALIS_WEB_BEFORE_SITE
  ? await serve({ extra: { '/': process.env.ORVALIS_WEB_BEFORE_SITE + '/' } }) : null;
const browser = await launch(['--disable-gpu-vsync', '--disable-frame-rate-limit']);

// One fresh page: its phases, its frame while spinning (unless `spin` is
// null), and the bytes it fetched, without the face images and with them;
// on a slow link where `slow` is set.
async function measure(url, spin, slow = false) {
  // A viewport in which the page's viewer is 640 CSS px, the floor's canvas
  // size, so that both draw the same pixels.
  const page = await browser.newPage({ viewport: { width: 664, height: 1000 } });
  await page.addInitScript(phases);
  if (slow) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 400,
      downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8 });
  }
  const bodies = [];
  page.on('response', (r) => bodies.push(r.body().then((b) => [r.url().includes('/faces/'), b.length,
                                                              r.request().timing().startTime])));
  await page.goto(url);
  await page.waitForFunction(() => 'firstFrame' in window.orvalisPhases, null, { timeout: 60000 });
  const at = await page.evaluate(() => window.orvalisPhases);
  // What was asked for before the first frame: not the lesson, which comes after.
  const shown = await page.evaluate(() => performance.timeOrigin + window.orvalisPhases.firstFrame);
  const sizes = (await Promise.all(bodies)).filter(([, , asked]) => asked <= shown);
  const sum = (files) => files.reduce((a, [, n]) => a + n, 0);
  const transfer = sum(sizes.filter(([face]) => !face)), withFaces = sum(sizes);
  if (!spin) {
    await page.close();
    return { at, transfer, withFaces };
  }
  await spin(page);
  await page.waitForTimeout(300);
  const count = () => page.evaluate(() => window.orvalisFrameCount);
  const before = await count(), start = Date.now();
  await page.waitForTimeout(2000);
  const frame = (Date.now() - start) / (await count() - before);
  await page.close();
  return { at, frame, transfer, withFaces };
}

// The page's cube turned by a drag, then spun with the space bar.
async function spinPage(page) {
  const box = await page.locator('#viewer').boundingBox();
  const at = (x, y) => [box.x + x * box.width / 640, box.y + y * box.height / 640];
  await page.mouse.move(...at(320, 320));
  await page.mouse.down();
  await page.mouse.move(...at(420, 380));
  await page.mouse.up();
  await page.keyboard.press('Space');
}

// The renderer main thread's time in a trace of one start, from navigation to
// the first frame: each complete event's own time (its inner events' apart),
// summed by the event's name, in ms, and the thread's busy time in all.
function mainThreadTasks(trace) {
  const events = JSON.parse(trace).traceEvents;
  const mains = events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain');
  const marks = events.filter((e) => e.name === 'orvalis-first-frame');
  const main = mains.find((m) => marks.some((e) => e.pid === m.pid && e.tid === m.tid)) || mains[0];
  const own = events.filter((e) => e.pid === main.pid && e.tid === main.tid);
  const start = Math.min(...own.filter((e) => e.name === 'navigationStart' || e.name === 'ParseHTML')
    .map((e) => e.ts));
  const end = Math.min(...own.filter((e) => e.name === 'orvalis-first-frame').map((e) => e.ts));
  const complete = own.filter((e) => e.ph === 'X' && e.dur > 0 && e.ts >= start && e.ts + e.dur <= end)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const byName = {};
  let busy = 0;
  const stack = [];
  for (const e of complete) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts)
      stack.pop();
    if (stack.length)
      stack.at(-1).inner += e.dur;
    else
      busy += e.dur;
    stack.push({ ...e, inner: 0 });
    e.entry = stack.at(-1);
  }
  for (const e of complete)
    byName[e.name] = (byName[e.name] || 0) + (e.dur - e.entry.inner) / 1000;
  return { busy: busy / 1000, span: (end - start) / 1000, byName };
}

// One fresh page at 1280 x 800, traced: its first frame and its main
// thread's tasks.
async function traced(url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(phases);
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline',
    'blink.user_timing', 'toplevel', 'v8.execute', 'blink', 'loading'] });
  await page.goto(url);
  await page.waitForFunction(() => 'firstFrame' in window.orvalisPhases, null, { timeout: 60000 });
  const at = await page.evaluate(() => window.orvalisPhases);
  const tasks = mainThreadTasks((await browser.stopTracing()).toString());
  const viewer = await page.locator('#viewer').boundingBox().catch(() => null);
  await page.close();
  return { firstFrame: at.firstFrame, tasks, side: viewer && viewer.width };
}

const results = { page: [], floor: [] };
for (let round = 0; round < rounds; ++round) {
  results.page.push(await measure(server.origin + '/', spinPage));
  results.floor.push(await measure(server.origin + '/floor/web-floor.html', async () => {}));
}
const slow = [];
for (let round = 0; round < slowRounds; ++round)
  slow.push(await measure(server.origin + '/', null, true));
// The floor draws as many pixels as the page's viewer at 1280 x 800.
const wide = { page: [], floor: [] };
const side = (await traced(server.origin + '/')).side;
for (let round = 0; round < wideRounds; ++round) {
  wide.page.push(await traced(server.origin + '/'));
  wide.floor.push(await traced(`${server.origin}/floor/web-floor.html?side=${side}`));
}
// The start at 1280 x 800, the floor's canvas as large as the page's viewer,
// untraced: first visits (a fresh browser context per page, its cache
// empty) and warm ones (pages one after another in one context, after one
// visit), page, floor and, where ORVALIS_WEB_BEFORE_SITE names another
// build's site, that site too, alternating, ORVALIS_WEB_START_ROUNDS (9)
// of each.
const startRounds = Number(process.env.ORVALIS_WEB_START_ROUNDS || 9);
const parties = { page: server.origin + '/', floor: `${server.origin}/floor/web-floor.html?side=${side}` };
if (before)
  parties.before = before.origin + '/';
async function firstFrameIn(context, url) {
  const page = await context.newPage();
  await page.addInitScript(phases);
  await page.goto(url);
  await page.waitForFunction(() => 'firstFrame' in window.orvalisPhases, null, { timeout: 60000 });
  const at = await page.evaluate(() => window.orvalisPhases);
  await page.close();
  return at;
}
const wideView = { viewport: { width: 1280, height: 800 } };
const start = { first: {}, warm: {} };
const warmContexts = {};
for (const who of Object.keys(parties)) {
  start.first[who] = [];
  start.warm[who] = [];
  warmContexts[who] = await browser.newContext(wideView);
  await firstFrameIn(warmContexts[who], parties[who]);
}
for (let round = 0; round < startRounds; ++round)
  for (const who of Object.keys(parties)) {
    const fresh = await browser.newContext(wideView);
    start.first[who].push(await firstFrameIn(fresh, parties[who]));
    await fresh.close();
    start.warm[who].push(await firstFrameIn(warmContexts[who], parties[who]));
  }
for (const context of Object.values(warmContexts))
  await context.close();

// The drawing order's first open, the processor slowed four times from the
// start: the button pressed as the first frame shows (the lesson not yet
// fetched, or on its way) and, on another page, once the lesson came in
// idle time; each to the first step's words, ORVALIS_WEB_OPEN_ROUNDS (5)
// fresh pages each.
const openRounds = Number(process.env.ORVALIS_WEB_OPEN_ROUNDS || 5);
async function firstOpen(waitForLesson) {
  const page = await browser.newPage(wideView);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.addInitScript(phases);
  await page.goto(server.origin + '/');
  await page.waitForFunction(() => 'firstFrame' in window.orvalisPhases, null, { timeout: 60000 });
  const button = page.getByRole('button', { name: 'Drawing order' });
  await button.waitFor();
  await page.waitForFunction(() => !document.getElementById('order-start').disabled);
  if (waitForLesson)
    await page.waitForFunction(() => performance.getEntriesByType('resource')
      .some((entry) => /\/(chunks\/order-|lesson\/order\.js)/.test(entry.name)));
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const step = document.getElementById('order-step');
    const began = performance.now();
    new MutationObserver(() => {
      if (step.textContent.startsWith('Step 1 of'))
        resolve(performance.now() - began);
    }).observe(step, { childList: true, characterData: true, subtree: true });
    document.getElementById('order-start').click();
  }));
  await page.close();
  return ms;
}
const opens = { asShown: [], lessonIn: [] };
for (let round = 0; round < openRounds; ++round) {
  opens.asShown.push(await firstOpen(false));
  opens.lessonIn.push(await firstOpen(true));
}

// Choosing a scene and a method in the drawing order and reaching its last
// step with its marks, the processor slowed four times: for each scene, the
// first method chosen in it (the two culled passes, which also makes the
// scene's exact result) and then each other method, in one page, from the
// choice to the animation frame after the last step; the medians over
// ORVALIS_WEB_CHOICE_ROUNDS (3) fresh pages.
const choiceRounds = Number(process.env.ORVALIS_WEB_CHOICE_ROUNDS || 3);
const sceneNames = ['program', 'twoCubes', 'inner', 'crossing', 'cycle'];
const methodNames = ['passes', 'sortedObjects', 'sortedFaces', 'nested', 'onePass', 'noDepth', 'reference'];
const choices = {};
for (let round = 0; round < choiceRounds; ++round) {
  const { context, page } = await slowedOrder(browser, server.origin, wideView);
  for (const scene of sceneNames)
    for (const how of methodNames) {
      // The nested order is offered only where a cube lies inside another.
      if (how === 'nested' && scene !== 'inner')
        continue;
      const ms = await page.evaluate(([scene, how]) => new Promise((resolve) => {
        const began = performance.now();
        // Both chosen, then told once, as one choice.
        document.getElementById('scene').value = scene;
        document.getElementById('how').value = how;
        document.getElementById('how').dispatchEvent(new Event('change'));
        const next = document.getElementById('order-next');
        while (!next.disabled)
          next.click();
        requestAnimationFrame(() => resolve(performance.now() - began));
      }), [scene, how]);
      (choices[`${scene} ${how}`] ??= []).push(ms);
    }
  await context.close();
}

// Each method's drawing time: the lesson's painter drawing a method's whole
// list of drawings, as the view shows its last step, on a 640 x 640 canvas of
// its own, in the scenes made from the cube a test records by hand
// (recorded-cube.js), beside the program's cube in its two culled passes.
// Each round draws every scene and method in turn, a batch of
// ORVALIS_WEB_DRAW_FRAMES (20) frames ended by a one-pixel read; the median
// over ORVALIS_WEB_DRAW_ROUNDS (9) rounds, ms a frame.
const drawRounds = Number(process.env.ORVALIS_WEB_DRAW_ROUNDS || 9);
const drawFrames = Number(process.env.ORVALIS_WEB_DRAW_FRAMES || 20);
const drawPage = await browser.newPage();
await drawPage.goto(server.origin + '/web/text.js');
const drawing = await drawPage.evaluate(async ({ rounds, frames, sceneNames, methodNames }) => {
  const { scenesOf } = await import('/web/lesson/scenes.js');
  const { methods } = await import('/web/lesson/methods.js');
  const { painterOf } = await import('/web/lesson/painter.js');
  const { recordedCube } = await import('/web/tests/recorded-cube.js');
  const { gl, recorded } = recordedCube({ turn: [15, 20], side: 640 });
  const scenes = scenesOf(recorded), painter = painterOf(gl), pixel = new Uint8Array(4);
  const lists = sceneNames.flatMap((scene) => methodNames.map((how) => [`${scene} ${how}`, scenes[scene],
                                                                        methods[how](scenes[scene])]));
  const times = Object.fromEntries(lists.map(([key]) => [key, []]));
  for (let round = -1; round < rounds; ++round)
    for (const [key, scene, draws] of lists) {
      const began = performance.now();
      for (let frame = 0; frame < frames; ++frame)
        painter.show(scene, draws, draws.length);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      // The first round, untimed, makes the GL ready for each list.
      if (round >= 0)
        times[key].push((performance.now() - began) / frames);
    }
  return times;
}, { rounds: drawRounds, frames: drawFrames, sceneNames, methodNames: methodNames.filter((m) => m !== 'reference') });
await drawPage.close();

await browser.close();
server.close();
before?.close();
// Each kind of task's median over the rounds, the largest first, those of
// under 1 ms left out.
const tasksOf = (rows) => {
  const names = new Set(rows.flatMap((r) => Object.keys(r.tasks.byName)));
  const medians = [...names].map((name) => [name, median(rows.map((r) => r.tasks.byName[name] || 0))]);
  return Object.fromEntries(medians.filter(([, ms]) => ms >= 1).sort((a, b) => b[1] - a[1])
    .map(([name, ms]) => [name, Math.round(ms * 10) / 10]));
};

const phaseNames = ['document', 'domContentLoaded', 'page.jsArrived', 'chunk.jsArrived', 'orvalis-demo.jsArrived',
  'orvalis-demo.wasmArrived', 'facesArrived', 'contextAsked', 'contextMade', 'scriptsRun', 'moduleReady',
  'firstUpload', 'firstDrawing', 'firstFrame'];
const phasesOf = (which) => Object.fromEntries(phaseNames
  .filter((name) => results[which].every((r) => name in r.at))
  .map((name) => [name, median(results[which].map((r) => r.at[name]))]));
const page = phasesOf('page'), floor = phasesOf('floor');
console.log(JSON.stringify({
  rounds, transfer_bytes: results.page[0].transfer, transfer_with_faces_bytes: results.page[0].withFaces,
  slow_rounds: slowRounds, slow_first_frame_ms: median(slow.map((r) => r.at.firstFrame)),
  first_frame_ms: page.firstFrame, frame_ms: median(results.page.map((r) => r.frame)),
  floor_first_frame_ms: floor.firstFrame, floor_frame_ms: median(results.floor.map((r) => r.frame)),
  // The first frame as a ratio of medians, and the same ratio round by round.
  first_frame_ratio_of_rounds: median(results.page.map((r, i) => r.at.firstFrame / results.floor[i].at.firstFrame)),
  page_phases_ms: page, floor_phases_ms: floor,
  wide_rounds: wideRounds, wide_side_css_px: side,
  wide_first_frame_ms: median(wide.page.map((r) => r.firstFrame)),
  wide_floor_first_frame_ms: median(wide.floor.map((r) => r.firstFrame)),
  wide_page_busy_ms: median(wide.page.map((r) => r.tasks.busy)),
  wide_floor_busy_ms: median(wide.floor.map((r) => r.tasks.busy)),
  wide_page_tasks_ms: tasksOf(wide.page), wide_floor_tasks_ms: tasksOf(wide.floor),
  start_rounds: startRounds,
  // Each party's first frame, median, and its ratio to the floor's as the
  // median of each round's; then each party's phases, medians.
  start: Object.fromEntries(Object.entries(start).map(([visit, byWho]) => [visit, Object.fromEntries(
    Object.entries(byWho).map(([who, rows]) => [who, {
      first_frame_ms: median(rows.map((r) => r.firstFrame)),
      ratio_to_floor: median(rows.map((r, i) => r.firstFrame / byWho.floor[i].firstFrame)),
      phases_ms: Object.fromEntries(phaseNames.filter((name) => rows.every((r) => name in r))
        .map((name) => [name, Math.round(median(rows.map((r) => r[name])))])),
    }]))])),
  open_rounds: openRounds,
  first_open_ms: median(opens.asShown), first_open_lesson_in_ms: median(opens.lessonIn),
  choice_rounds: choiceRounds,
  choice_to_last_step_ms: Object.fromEntries(Object.entries(choices).map(([key, v]) => [key, Math.round(median(v))])),
  draw_rounds: drawRounds, draw_frames: drawFrames,
  // Each method's frame, and as a ratio to the program's cube in its two
  // passes, medians of each round's.
  drawing_ms: Object.fromEntries(Object.entries(drawing).map(([key, v]) => [key, Math.round(median(v) * 100) / 100])),
  drawing_to_passes: Object.fromEntries(Object.entries(drawing).map(([key, v]) => [key,
    Math.round(median(v.map((ms, i) => ms / drawing['program passes'][i])) * 100) / 100])),
}));
