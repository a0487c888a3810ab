// What the browser tests share: the site served from its folder on a local
// port, the test files and expected colours from the project's own fixtures
// (web-fixtures), Debian's headless Chromium, and the viewer's pixels read
// from real page screenshots.
import { chromium } from 'playwright-core';

import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const site = process.env.ORVALIS_WEB_SITE;
const fixtureTool = process.env.ORVALIS_WEB_FIXTURES;
assert.ok(site, 'ORVALIS_WEB_SITE names the site folder (build-web/site)');
assert.ok(process.env.ORVALIS_FACTS, 'ORVALIS_FACTS names the viewer\'s facts (build-web/facts/facts.json)');

// Every time limit of a test here is what it needs on a busy machine, a
// backstop for a hung test; a stage that runs the tests slower stretches them
// all by its factor (ORVALIS_TIME_FACTOR, from scripts/test.sh).
const timeFactor = Number(process.env.ORVALIS_TIME_FACTOR || 1);
export const limit = (ms) => ms * timeFactor;

// The viewer's facts, as the build printed them from its C++ constants.
export const facts = JSON.parse(fs.readFileSync(process.env.ORVALIS_FACTS, 'utf8'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.tga': 'application/octet-stream',
  '.gz': 'application/gzip',
};

// A static file server for the site folder, as any static host would be;
// `wasmType` is the type it gives the program (many hosts give another),
// `wasm` what it serves in the program's place (null: nothing, a 404), and
// `extra` maps a path prefix to another folder (the benchmarks' floor page),
// and `gzipEncoding` sends each .gz file as its content, gzip-encoded, as
// some hosts do, for the browser to unpack.
//
// To force the orders a start must survive: `never` is a path ending that the
// server takes requests for and never answers, `held` one it answers only
// once `release()` is called (a slow link), `missing` a path it answers
// with a 404, and with `splitPage` the page arrives in two parts, the head
// and the rest, the rest only once the page's script has been sent whole.
// `asked` counts the requests for each path. `headScript`, a script's
// text, is written into the page before its own scripts, for the drivers
// that cannot run one there themselves.
export function serve({ wasmType = 'application/wasm', wasm, extra = {}, gzipEncoding = false, never, held,
                        missing, splitPage = false, headScript } = {}) {
  let scriptSent, release;
  const scriptDone = new Promise((resolve) => { scriptSent = resolve; });
  const released = new Promise((resolve) => { release = resolve; });
  const asked = new Map();
  const server = http.createServer(async (request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    asked.set(name, (asked.get(name) || 0) + 1);
    if (never && name.endsWith(never))
      return;
    if (held && name.endsWith(held))
      await released;
    if (name === missing) {
      response.writeHead(404).end();
      return;
    }
    if (splitPage && name === '/') {
      const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
      const cut = page.indexOf('</head>') + '</head>'.length;
      response.writeHead(200, { 'Content-Type': types['.html'] });
      response.write(page.slice(0, cut));
      await scriptDone;
      await new Promise((resolve) => setTimeout(resolve, 300));
      response.end(page.slice(cut));
      return;
    }
    if (headScript && name === '/') {
      const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
      const cut = page.indexOf('<meta charset="utf-8">') + '<meta charset="utf-8">'.length;
      response.writeHead(200, { 'Content-Type': types['.html'] });
      response.end(`${page.slice(0, cut)}\n<script>${headScript}</script>${page.slice(cut)}`);
      return;
    }
    if (name === '/page.js')
      response.on('finish', scriptSent);
    if (wasm !== undefined && name.endsWith('.wasm')) {
      if (wasm === null)
        response.writeHead(404).end();
      else
        response.writeHead(200, { 'Content-Type': wasmType }).end(wasm);
      return;
    }
    let root = site;
    for (const [prefix, folder] of Object.entries(extra)) {
      if (name.startsWith(prefix)) {
        root = folder;
        name = '/' + name.slice(prefix.length);
      }
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = path.extname(file) === '.wasm' ? wasmType : types[path.extname(file)];
    const encoding = gzipEncoding && path.extname(file) === '.gz' ? { 'Content-Encoding': 'gzip' } : {};
    response.writeHead(200, { 'Content-Type': type || 'application/octet-stream', ...encoding });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      asked,
      release,
      close() {
        server.closeAllConnections();
        server.close();
      },
    });
  }));
}

// The fixture files, in a fresh folder, and what the page must show with them.
// The files a page fetched that hold the lesson's words, whatever the build
// named them, each with when it was asked for (ms since the epoch): watched
// from before the page opens.
export function watchLesson(page) {
  const fetched = [];
  page.on('response', async (response) => {
    const body = await response.body().catch(() => null);
    if (body?.includes('Read back from the frame'))
      fetched.push({ url: response.url(), asked: response.request().timing().startTime });
  });
  return fetched;
}

// A page opened with its lesson watched (watchLesson): `lessonIn(n)` waits
// until the lesson's file has come `n` times (once a load, in idle time),
// and what it imports has come too.
export async function openWatched(browser, origin) {
  const page = await (await browser.newContext({ viewport: { width: 1000, height: 1200 } })).newPage();
  const lesson = watchLesson(page);
  const viewer = await openPage(browser, origin, { page });
  const lessonIn = async (n) => {
    for (const until = Date.now() + limit(15000); lesson.length < n && Date.now() < until;)
      await page.waitForTimeout(50);
    assert.ok(lesson.length >= n, `the lesson came ${lesson.length} times, not ${n}`);
    // And the code it shares with the link's, which it asks for then.
    await page.waitForLoadState('networkidle');
  };
  return { viewer, lesson, lessonIn };
}

// Every file of the built site the page can load, the page itself apart, by
// its path on the server: what is on the disk, whatever the build named.
export function siteFiles() {
  return fs.readdirSync(site, { recursive: true })
    .filter((name) => name !== 'index.html' && fs.statSync(path.join(site, name)).isFile())
    .map((name) => `/${name.split(path.sep).join('/')}`).sort();
}
// Those a visit loads, the lesson in idle time among them: all but the code
// for your own images, which holds their words and comes when files are
// given, and the link's, which comes when a link is followed or copied.
// Each is known by words that stand in one piece of its source, so that
// they are found with the minifier or without it.
export function visitFiles() {
  return siteFiles().filter((name) => !['a picture, made ', 'understood here, and left out']
    .some((words) => fs.readFileSync(path.join(site, name)).includes(words)));
}

export function fixtures() {
  assert.ok(fixtureTool, 'ORVALIS_WEB_FIXTURES names the web-fixtures tool of the native test build');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvalis-web-'));
  const expect = JSON.parse(execFileSync(fixtureTool, [dir], { encoding: 'utf8' }));
  const faces = expect.faceNames.map((name) => path.join(dir, 'faces', name));
  return { dir, expect, faces, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Chromium keeps only the last --disable-features it is given, so this list
// repeats the one the pinned Playwright passes and adds the omnibox popup:
// without that, every new page's window starts a page of the browser's own UI
// in a renderer of its own, which takes a core of this machine for a second
// or more, beside the page under test.
const disabledFeatures = [
  // Playwright's own (playwright-core 1.66, as package-lock.json pins it)
  'AvoidUnnecessaryBeforeUnloadCheckSync', 'DestroyProfileOnBrowserClose', 'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable', 'LensOverlay', 'MediaRouter', 'PaintHolding',
  'SuppressFullscreenFromUnfocusedView', 'ThirdPartyStoragePartitioning', 'AvoidCorsURLLoaderRestartOnRedirect',
  'OptimizationHints', 'NetworkTimeServiceQuerying', 'AimEnabled', 'PreconnectToSearch',
  // the omnibox popup's pages
  'WebUIOmniboxPopup', 'WebUIOmniboxAimPopup',
];

// Debian's Chromium, headless, drawing WebGL in software; without the
// background services, whose connections this machine's network refuses.
export function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.ORVALIS_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
      `--disable-features=${disabledFeatures.join(',')}`, ...extraArgs],
  });
}

// A page of the test's own on the lesson's and the GL layer's modules as
// they are in web/ (served at /web/), in a context of its own:
// `body(page)`, then the context and the server gone.
const webDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
export async function withModules(browser, body) {
  const server = await serve({ extra: { '/web/': webDir } });
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.origin}/web/text.js`);
    return await body(page);
  } finally {
    await context.close();
    server.close();
  }
}

// For the benchmarks: a fresh page on the site in a context of its own
// (`options`, Playwright's), the processor slowed four times, the program
// drawn and the drawing order opened, its play paused.
export async function slowedOrder(browser, origin, options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(origin + '/');
  await page.waitForFunction(() => !document.getElementById('order-start').disabled, null, { timeout: 60000 });
  await page.locator('#order-start').click();
  await page.waitForFunction(() => document.getElementById('order-step').textContent.startsWith('Step'));
  await page.locator('#order-play').click();
  return { context, page };
}

// For a test file: the site served, the fixtures made and the browser
// started before its tests, all ended after them.
export function useBrowser() {
  const shared = {};
  before(async () => {
    shared.server = await serve();
    shared.files = fixtures();
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser.close();
    shared.server.close();
    shared.files.remove();
  });
  return shared;
}

// Run in the page before its scripts: notes every call the toolkit makes of
// the program's callbacks (through each run's function table), with its
// arguments and the run it belongs to, and each run's memory; and keeps the
// animation frames and timers asked for and not yet run or cancelled. What
// the program was handed is then read from the page, not from the toolkit.
function instrument() {
  const runs = new WeakMap();
  window.orvalisTest = { calls: [], memories: [], frames: new Set(), timers: new Set() };
  // With `hold`, animation frames are kept back, as a browser keeps them
  // from a hidden page, until `release`.
  const held = [];
  window.orvalisTest.hold = () => { window.orvalisTest.holding = true; };
  window.orvalisTest.release = () => {
    window.orvalisTest.holding = false;
    held.splice(0).forEach((run) => run(performance.now()));
  };
  const pending = (set, ask, cancel, once) => {
    const asked = window[ask], cancelled = window[cancel];
    window[ask] = (callback, ...rest) => {
      const id = asked.call(window, (...args) => {
        if (ask === 'requestAnimationFrame' && window.orvalisTest.holding) {
          held.push(() => { if (set.delete(id)) callback(...args); });
          return undefined;
        }
        if (once)
          set.delete(id);
        return callback(...args);
      }, ...rest);
      set.add(id);
      return id;
    };
    window[cancel] = (id) => {
      set.delete(id);
      return cancelled.call(window, id);
    };
  };
  pending(window.orvalisTest.frames, 'requestAnimationFrame', 'cancelAnimationFrame', true);
  pending(window.orvalisTest.timers, 'setTimeout', 'clearTimeout', true);
  pending(window.orvalisTest.timers, 'setInterval', 'clearInterval', false);
  const get = WebAssembly.Table.prototype.get;
  WebAssembly.Table.prototype.get = function(index) {
    const callback = get.call(this, index);
    if (!runs.has(this))
      runs.set(this, window.orvalisTest.memories.length - 1);
    const run = runs.get(this);
    return (...args) => {
      window.orvalisTest.calls.push({ run, callback: index, args });
      return callback(...args);
    };
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async function(...args) {
    const made = await instantiate.apply(this, args);
    const instance = made instanceof WebAssembly.Instance ? made : made.instance;
    window.orvalisTest.memories.push(Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory));
    return made;
  };
}

// A fresh page on the site, in a context of its own (a desktop window unless
// `device` gives one of Playwright's device descriptors; or `page`, one made
// and set up by the caller, in its own context), `init` run in it before
// the page's own scripts, recording every console warning or error, every
// uncaught error and every request that leaves the page's origin.
export async function openPage(browser, origin, { device = { viewport: { width: 1000, height: 1200 } },
                                                 url = origin + '/', page: given, init } = {}) {
  const context = given ? given.context() : await browser.newContext(device);
  const page = given || await context.newPage();
  page.setDefaultTimeout(limit(30000));
  await page.addInitScript(instrument);
  if (init)
    await page.addInitScript(init);
  const problems = [];
  const outside = [];
  page.on('console', (m) => {
    if (m.type() === 'warning' || m.type() === 'error')
      problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
  page.on('request', (r) => {
    if (!r.url().startsWith(origin + '/'))
      outside.push(r.url());
  });
  await page.goto(url);
  const viewer = {
    page,
    problems,
    outside,
    stdout: () => page.locator('#stdout').textContent(),
    stderr: () => page.locator('#stderr').textContent(),
    // A start that does not get there says how far it got: the loading
    // indication, a sentence in place of the viewer, what was printed and
    // what the console said.
    async waitForHelp(help) {
      try {
        await page.waitForFunction((h) => document.getElementById('stdout').textContent.endsWith(h), help);
      } catch (error) {
        const state = await page.evaluate(() => ({
          loading: document.getElementById('loading').hidden ? null : document.getElementById('loading-text').textContent,
          fault: document.getElementById('fault').textContent,
          stdout: document.getElementById('stdout').textContent,
          stderr: document.getElementById('stderr').textContent,
        })).catch(() => null);
        error.message += `\npage: ${JSON.stringify(state)}\nconsole: ${JSON.stringify(problems)}`;
        throw error;
      }
    },
    // Makes the program start afresh on these files, through the file chooser.
    async choose(files) {
      await page.setInputFiles('#faces', files);
      await page.waitForFunction((n) => document.querySelectorAll('#chosen li').length === n, files.length);
    },
    async focus() {
      await page.locator('#viewer').focus();
    },
    // The program's callbacks called so far, of the latest run: [{ callback,
    // args }], from `since` (a count of calls before) on.
    async calls(since = 0) {
      return page.evaluate((n) => {
        const latest = window.orvalisTest.memories.length - 1;
        return window.orvalisTest.calls.slice(n).filter((c) => c.run === latest);
      }, since);
    },
    // How many calls of the program's callbacks there were, of every run.
    callCount: () => page.evaluate(() => window.orvalisTest.calls.length),
    // The animation frames and timers the page has asked for and that have
    // neither run nor been cancelled.
    pending: () => page.evaluate(() => ({
      frames: window.orvalisTest.frames.size, timers: window.orvalisTest.timers.size })),
    // How much memory the latest run holds.
    memoryBytes: () => page.evaluate(() => window.orvalisTest.memories.at(-1).buffer.byteLength),
    // Where the viewer is on the page, and how many CSS pixels one of the
    // program's 640 is.
    async origin() {
      const box = await page.locator('#viewer').boundingBox();
      return { x: box.x, y: box.y, scale: box.width / 640 };
    },
    // The page point of the program's pixel (x, y).
    async at(x, y) {
      const o = await viewer.origin();
      return { x: o.x + x * o.scale, y: o.y + y * o.scale };
    },
    // The viewer's picture in CSS pixels, RGB.
    async picture() {
      await page.locator('#viewer').scrollIntoViewIfNeeded();
      const box = await page.locator('#viewer').boundingBox();
      return decodePng(await page.screenshot({ clip: box, scale: 'css' }));
    },
    // The program's pixel (x, y), of its 640 x 640, as the screen shows it.
    async pixel(x, y) {
      const shot = await viewer.picture();
      const s = shot.width / 640;
      const i = (Math.floor(y * s) * shot.width + Math.floor(x * s)) * shot.channels;
      return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
    },
    // Polls until pixel (x, y) of the viewer is within `tolerance` of `want`,
    // 5 s at most (times the time factor), as the native end-to-end test does.
    async shows(x, y, want, tolerance) {
      let got;
      for (const end = Date.now() + limit(5000); Date.now() < end;) {
        got = await viewer.pixel(x, y);
        if (got.every((c, i) => Math.abs(c - want[i]) <= tolerance))
          return;
        await page.waitForTimeout(50);
      }
      assert.fail(`pixel (${x}, ${y}) is (${got}), want (${want})`);
    },
    // Polls until the viewer's picture differs from `before` (a picture()),
    // 5 s at most (times the time factor).
    async changesFrom(before) {
      for (const end = Date.now() + limit(5000); Date.now() < end;) {
        if (!before.data.equals((await viewer.picture()).data))
          return;
        await page.waitForTimeout(50);
      }
      assert.fail('the picture did not change in 5 s');
    },
    close: () => context.close(),
  };
  return viewer;
}

// A page on the test faces, chosen through the file chooser, the viewer
// focused unless `focus` is false; `body(viewer, expect)` runs on it, then
// the page must be clean. `device` and `init` (a script run before the
// page's own) as for openPage.
export async function withTestFaces(shared, { device, focus = true, init } = {}, body) {
  const viewer = await openPage(shared.browser, shared.server.origin, { ...(device ? { device } : {}), init });
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.choose(shared.files.faces);
    await viewer.waitForHelp(shared.files.expect.help);
    if (focus)
      await viewer.focus();
    await body(viewer, shared.files.expect);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
}

// The page must have said nothing wrong and asked nothing of another origin.
export function assertClean(viewer) {
  assert.deepEqual(viewer.problems, [], 'console warnings or errors');
  assert.deepEqual(viewer.outside, [], 'requests outside the page\'s origin');
}

// Real touches on the screen, through the browser's own input: `points` are
// page points, in the order of their ids. One session a page, which keeps the
// fingers down between calls.
const touchSessions = new WeakMap();
export async function touch(page, type, points) {
  if (!touchSessions.has(page))
    touchSessions.set(page, await page.context().newCDPSession(page));
  await touchSessions.get(page).send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })),
  });
}

// A width x height RGBA picture as PNG bytes, for the pictures a person
// chooses; `colour(x, y)` gives each pixel, top row first.
export function encodePng(width, height, colour) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      Buffer.from(colour(x, y)).copy(raw, y * (width * 4 + 1) + 1 + x * 4);
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, no interlace
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// An 8-bit, non-interlaced RGB or RGBA PNG, as the browser's screenshots are.
export function decodePng(png) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, 'RGB or RGBA, not interlaced');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const data = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? data[y * stride + i - channels] : 0;
      const b = y > 0 ? data[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? data[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      data[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, channels, data };
}
