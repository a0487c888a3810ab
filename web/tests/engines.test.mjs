// The page's main path in the other engines people use: Firefox (Debian's
// firefox-esr, through WebDriver BiDi with puppeteer-core) and WebKit,
// Safari's engine (WebKitGTK's MiniBrowser through its WebDriver), both in a
// real window on the virtual display the test command starts. The help
// lines, the default view by colour, the focus ring, a key, a button, a drag
// and its span, the drawing order (a step, a pixel's history, a contrast, and a
// history picked at a pixel ratio of 2 against the screen),
// quit, and no uncaught error. The site is served with the test faces in the
// demo's place, so the first run already shows them.
import { decodePng, fixtures, limit, serve } from './harness.mjs';
import { assertChain, parseHead, parseHistory } from './history.mjs';
import { plant } from './plant.mjs';

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const cx = 320, cy = 320;
const files = fixtures();
let server;
// The test faces in the demo's place, compressed as the page fetches them.
before(async () => {
  for (const face of files.faces)
    fs.writeFileSync(`${face}.gz`, zlib.gzipSync(fs.readFileSync(face)));
  server = await serve({ extra: { '/faces/': `${files.dir}/faces` } });
});
after(() => {
  server.close();
  files.remove();
});

// Where each engine is: a setting, else Debian's paths.
const firefoxPath = process.env.ORVALIS_FIREFOX || '/usr/bin/firefox-esr';
const webkitDriverPath = process.env.ORVALIS_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
function miniBrowserPath() {
  if (process.env.ORVALIS_MINIBROWSER)
    return process.env.ORVALIS_MINIBROWSER;
  for (const lib of ['/usr/lib', ...fs.readdirSync('/usr/lib').map((d) => `/usr/lib/${d}`)]) {
    for (const version of ['webkit2gtk-4.1', 'webkit2gtk-4.0']) {
      if (fs.existsSync(`${lib}/${version}/MiniBrowser`))
        return `${lib}/${version}/MiniBrowser`;
    }
  }
  throw new Error('no MiniBrowser found (Debian: webkit2gtk-driver); ORVALIS_MINIBROWSER names it');
}

// Firefox through puppeteer-core: what the main path needs of a browser, at
// a pixel ratio of `ratio` (emulated).
async function firefox({ ratio = 1 } = {}) {
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: false,
    protocol: 'webDriverBiDi' });
  const page = await browser.newPage();
  const errors = [];
  const requested = [];
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  page.on('pageerror', (e) => errors.push(`uncaught: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn')
      errors.push(`${m.type()}: ${m.text()}`);
  });
  await page.setViewport({ width: 1000, height: 1000, deviceScaleFactor: ratio });
  return {
    errors: async () => errors,
    // Each request's path, as the browser's network layer asked for it.
    requests: async () => requested,
    goto: (url) => page.goto(url),
    evaluate: (script) => page.evaluate(typeof script === 'string' ? `(${script})()` : script),
    async pointer(steps) {
      for (const [kind, x, y] of steps) {
        if (kind === 'move')
          await page.mouse.move(x, y);
        else if (kind === 'down')
          await page.mouse.down();
        else
          await page.mouse.up();
      }
    },
    key: (key) => page.keyboard.press(key),
    screenshot: async () => Buffer.from(await page.screenshot()),
    close: () => browser.close(),
  };
}

// A free local port for the WebKit driver.
const freePort = () => new Promise((resolve) => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// WebKit through its WebDriver, spoken over HTTP, at a pixel ratio of
// `ratio`: the toolkit's scale of its window, which is then smaller, to fit
// the virtual display.
async function webkit({ ratio = 1 } = {}) {
  const port = await freePort();
  const driver = spawn(webkitDriverPath, [`--port=${port}`], { stdio: 'ignore',
    env: { ...process.env, GDK_SCALE: String(ratio) } });
  const call = async (method, path, body) => {
    for (let tries = 0; ; ++tries) {
      try {
        const response = await fetch(`http://127.0.0.1:${port}${path}`, { method,
          headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body) });
        const { value } = await response.json();
        if (value?.error)
          throw new Error(`${path}: ${value.error}: ${value.message}`);
        return value;
      } catch (e) {
        // The driver takes a moment to listen.
        if (tries > 50 || e.message.startsWith(path))
          throw e;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  };
  const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] } } } });
  const session = `/session/${sessionId}`;
  await call('POST', `${session}/window/rect`, ratio === 1 ? { width: 1000, height: 1000 } : { width: 620, height: 500 });
  const script = (text) => call('POST', `${session}/execute/sync`, { script: `return (${text})()`, args: [] });
  return {
    // WebDriver has no hook before the page's scripts: errors are gathered
    // from the moment the page has loaded, and the help lines show that the
    // start before it threw nothing.
    errors: () => script('() => window.orvalisErrors'),
    // The driver shows no network log: the page's own record of what it
    // fetched stands in, one entry a fetch (a preload used is one).
    requests: () => script(`() => performance.getEntriesByType('resource')
      .map((entry) => new URL(entry.name).pathname)`),
    async goto(url) {
      await call('POST', `${session}/url`, { url });
      await script(`() => {
        window.orvalisErrors = [];
        addEventListener('error', (e) => window.orvalisErrors.push('uncaught: ' + e.message));
        addEventListener('unhandledrejection', (e) => window.orvalisErrors.push('unhandled: ' + e.reason));
      }`);
    },
    evaluate: (text) => script(text.toString()),
    pointer: (steps) => call('POST', `${session}/actions`, { actions: [{ type: 'pointer', id: 'mouse',
      parameters: { pointerType: 'mouse' }, actions: steps.map(([kind, x, y]) => (kind === 'move'
        ? { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 }
        : { type: kind === 'down' ? 'pointerDown' : 'pointerUp', button: 0 })) }] }),
    key: (key) => call('POST', `${session}/actions`, { actions: [{ type: 'key', id: 'keyboard',
      actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] }),
    screenshot: async () => Buffer.from(await call('GET', `${session}/screenshot`), 'base64'),
    async close() {
      await call('DELETE', session);
      driver.kill();
    },
  };
}

// What either engine's page shows, and a click on it: an element's text,
// the program's help lines waited for, a click at a page point, and one at
// the middle of an element.
const textOf = (engine, id) => engine.evaluate(`() => document.getElementById(${JSON.stringify(id)}).textContent`);
async function waitForHelp(engine) {
  for (const end = Date.now() + limit(20000); await textOf(engine, 'stdout') !== files.expect.help && Date.now() < end;)
    await new Promise((resolve) => setTimeout(resolve, 100));
  assert.equal(await textOf(engine, 'stdout'), files.expect.help);
}
const clickAt = (engine, x, y) => engine.pointer([['move', x, y], ['down'], ['up']]);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The program's pixel (x, y), of its 640 x 640, as a screenshot shows it,
// polled until it is within `tolerance` of `want`, 5 s at most.
async function shows(engine, name, x, y, want, tolerance) {
  let got;
  for (const end = Date.now() + limit(5000); Date.now() < end;) {
    const box = await engine.evaluate(() => document.getElementById('viewer').getBoundingClientRect().toJSON());
    const shot = decodePng(await engine.screenshot());
    const ratio = shot.width / await engine.evaluate(() => innerWidth);
    const [px, py] = [box.x + x * box.width / 640, box.y + y * box.height / 640].map((v) => Math.floor(v * ratio));
    const i = (py * shot.width + px) * shot.channels;
    got = [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
    if (got.every((c, k) => Math.abs(c - want[k]) <= tolerance))
      return;
    await sleep(100);
  }
  assert.fail(`${name}: pixel (${x}, ${y}) is (${got}), want (${want})`);
}
async function clickOn(engine, id) {
  const rect = await engine.evaluate(`() => document.getElementById(${JSON.stringify(id)})
    .getBoundingClientRect().toJSON()`);
  await clickAt(engine, rect.x + rect.width / 2, rect.y + rect.height / 2);
}

for (const [name, open] of [['Firefox', firefox], ['WebKit', webkit]]) {
  test(`${name}: help lines, the default view, a key, a button, a drag, the drawing order, quit, no uncaught error`, async () => {
    const e = files.expect;
    const engine = await open();
    try {
      await engine.goto(server.origin + '/');
      await waitForHelp(engine);
      assert.equal(await textOf(engine, 'stderr'), '');
      // Each file fetched once: the head's preloads are what the page then asks for.
      const requests = await engine.requests();
      assert.deepEqual(requests.filter((path, i) => requests.indexOf(path) !== i), [], `${name}: fetched twice`);
      assert.ok(requests.includes('/orvalis-demo.wasm'), JSON.stringify(requests));

      // The viewer's place on the page, and its picture from a screenshot.
      const place = () => engine.evaluate(() => document.getElementById('viewer').getBoundingClientRect().toJSON());
      let box = await place();
      const at = (x, y) => [box.x + x * box.width / 640, box.y + y * box.height / 640];
      const show = (x, y, want, tolerance) => shows(engine, name, x, y, want, tolerance);
      // The command button whose label begins so.
      const button = async (label) => {
        const rect = await engine.evaluate(`() => [...document.querySelectorAll('#commands button')]
          .find((b) => b.textContent.startsWith(${JSON.stringify(label)})).getBoundingClientRect().toJSON()`);
        await engine.pointer([['move', rect.x + rect.width / 2, rect.y + rect.height / 2], ['down'], ['up']]);
      };

      await show(cx, cy, e.twoPasses, e.tolerance);
      await show(cx + 200, cy, e.frontOverRight, e.tolerance);
      await show(cx + 245, cy, e.black, 0);
      // A click gives the viewer the keys, and its ring shows it.
      await engine.pointer([['move', ...at(5, 5)], ['down'], ['up']]);
      await show(2, cy, [255, 214, 10], 8);
      await engine.key('t');
      await show(cx, cy, e.front, e.tolerance);
      await engine.key('t');
      await show(cx, cy, e.twoPasses, e.tolerance);
      await button('Clockwise is front-facing');
      await show(cx, cy, e.clockwise, e.tolerance);
      await button('Clockwise is front-facing');
      await show(cx, cy, e.twoPasses, e.tolerance);
      // 450 pixels right is 90 degrees about y: the left face comes to the front.
      const steps = [['move', ...at(100, cy)], ['down']];
      for (let i = 1; i <= 9; ++i)
        steps.push(['move', ...at(100 + 50 * i, cy)]);
      await engine.pointer([...steps, ['up']]);
      await show(cx, cy, e.leftOverRight, e.tolerance);
      await button('Reset the turn');
      await show(cx, cy, e.twoPasses, e.tolerance);

      // The drawing order's main path: one step's words, one pixel's
      // history, one contrast, and back to the live view.
      const click = (id) => clickOn(engine, id);
      const text = (id) => textOf(engine, id);
      await click('order-start');
      await click('order-play');
      // The drawing order's panel takes room from the viewer, under it here.
      box = await place();
      for (let i = 0; i < 3 && !/^Step 2 of 12\./.test(await text('order-step')); ++i)
        await click(/^Step 1 of/.test(await text('order-step')) ? 'order-next' : 'order-back');
      assert.match(await text('order-step'), /^Step 2 of 12\. Pass 1 of 2, which culls the front-facing drawings \(counter-clockwise on the screen\): image 2 \(a far side\), drawn and blended over what was there: \d+ window pixels\.$/);
      await show(cx, cy, e.backAlone, e.tolerance);
      await engine.pointer([['move', ...at(cx + 0.5, cy + 0.5)], ['down'], ['up']]);
      // The driver clicks on whole CSS pixels: the window's pixel under the
      // click is the one asked for, or its neighbour.
      const picked = parseHead(await text('history-head')).window;
      assert.ok(picked.every((c) => Math.abs(c - 320) <= 1), `${name}: picked ${picked}`);
      const history = await engine.evaluate(() => [...document.querySelectorAll('#history-list li')]
        .map((item) => item.textContent));
      assertChain(parseHistory(history), name);
      assert.equal(history[0], 'Cleared to 0, 0, 0.');
      assert.match(history.at(-1), /^Read back from the frame: \d+, \d+, \d+\.$/);
      const frame = history.at(-1).match(/(\d+), (\d+), (\d+)/).slice(1).map(Number);
      assert.ok(frame.every((c, k) => Math.abs(c - e.twoPasses[k]) <= e.tolerance), `${name}: ${history.join(' / ')}`);
      await engine.evaluate(() => {
        const choice = document.getElementById('how');
        choice.value = 'onePass';
        choice.dispatchEvent(new Event('change'));
      });
      for (let i = 0; i < 5; ++i)
        await click('order-next');
      assert.match(await text('order-step'), /^Step 6 of 6\. The one pass, which culls nothing: .* \d+ pixels of the window differ from the exact result by more than 1 in a channel, by at most \d+; they are hatched\. At \d+ pixels a fragment came after a nearer one \(\d+ fragments in all\): order errors, dotted\.$/);
      // Between the marks' lines, which hatch every sixth diagonal, and away
      // from the picked pixel's mark.
      await show(cx - 12, cy + 12, e.clockwise, e.tolerance);
      // A scene of two objects: the cube inside the cube, in the two passes
      // of each in turn and in the nested order, at their last steps.
      const choose = (id, value) => engine.evaluate(`() => {
        const choice = document.getElementById(${JSON.stringify(id)});
        choice.value = ${JSON.stringify(value)};
        choice.dispatchEvent(new Event('change'));
      }`);
      const toLast = async () => {
        while (!(await engine.evaluate(() => document.getElementById('order-next').disabled)))
          await click('order-next');
      };
      await choose('scene', 'inner');
      await choose('how', 'passes');
      await toLast();
      assert.match(await text('order-step'), /^Step 24 of 24\. .* \d+ pixels of the window differ from the exact result .* order errors, dotted\.$/);
      assert.ok(await engine.evaluate(() => !document.getElementById('differs').hidden));
      await choose('how', 'nested');
      await toLast();
      assert.match(await text('order-step'), /^Step 24 of 24\. .* Here no pixel of the window differs from the exact result by more than 1, and no fragment came after a nearer one\.$/);
      // The order-independent methods on the GPU, at their last steps: the
      // peel whole (against depth packed in bytes where, as in WebKit, the
      // engine has no depth textures: twice the passes over the faces),
      // weighted blending's error said as its own.
      await choose('how', 'peel');
      await toLast();
      assert.match(await text('order-step'), /^Step 4 of 4\. Depth peeling, layer 4 of 4: .* Counted: at its deepest pixel this scene has 4 fragments; 4 layers peel it whole\. (No pixel of the window differs from the exact result by more than 1|[1-4] pixels? of the window differs? from the exact result by more than 1 in a channel, by at most \d+, marked: .*, where two fragments lie within a step of the depth buffer, too close for the peel's float to part)\. It costs (4|8) passes over the scene's faces, where the program's frame takes 2, and 5 passes over the whole buffer, in (3|5) targets of [\d.]+ MB at this \d+ × \d+ buffer\. Drawn live, over each frame the program draws, in \d+\.\d ms a frame, where the two culled passes take \d+\.\d ms \(each waited for\): a drag, the arrow keys, Spin or a pinch turn the scene\.$/);
      await choose('how', 'weighted');
      await toLast();
      assert.match(await text('order-step'), /^Step 3 of 3\. Weighted blended transparency, equal weights \(w = 1\): .* \d+ pixels of the window differ from the exact result by more than 1 in a channel, by at most \d+; they are hatched: the method's error, not an order's, as it has no order\. It costs 1 pass over the scene's faces, where the program's frame takes 2, and 1 pass over the whole buffer, in 2 targets of [\d.]+ MB at this \d+ × \d+ buffer\. Drawn live, over each frame the program draws, in \d+\.\d ms a frame, where the two culled passes take \d+\.\d ms \(each waited for\): a drag, the arrow keys, Spin or a pinch turn the scene\.$/);
      // Over the page, on white: what the words say the page shows at the
      // view's centre is what the screen shows, premultiplied and straight;
      // WebKit shows straight colour as premultiplied, which the words say
      // an engine may.
      await choose('scene', 'program');
      await choose('how', 'passes');
      await toLast();
      // The line of its choices shown as on a wide screen: this window is square.
      await engine.evaluate(() => document.getElementById('over-line').style.setProperty('display', 'flex'));
      await click('over-page');
      // The picked pixel's mark, over the canvas, hidden.
      await engine.evaluate(() => document.getElementById('marks').style.setProperty('visibility', 'hidden'));
      const said = async () => (await text('order-step')).match(/and shows (\d+), (\d+), (\d+)/).slice(1).map(Number);
      await show(cx, cy, await said(), 2);
      await choose('premultiplied', 'no');
      const straight = await said();
      const otherwise = (await text('order-step')).match(/as WebKit's does, shows (\d+), (\d+), (\d+) here/)
        .slice(1).map(Number);
      await show(cx, cy, name === 'WebKit' ? otherwise : straight, 2);
      await click('over-page');
      await engine.evaluate(() => document.getElementById('over-line').style.removeProperty('display'));
      await click('order-leave');
      box = await place();
      await show(cx, cy, e.twoPasses, e.tolerance);
      await engine.pointer([['move', ...at(5, 5)], ['down'], ['up']]);
      await engine.key('q');
      for (const end = Date.now() + limit(5000); Date.now() < end;) {
        if (await engine.evaluate(() => document.getElementById('ended').textContent))
          break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.equal(await engine.evaluate(() => document.getElementById('ended').textContent),
        'The program ended with exit status 1.');
      assert.deepEqual(await engine.errors(), []);
    } finally {
      await engine.close();
    }
  });

  // The browser takes the context as the page makes it, and again while the
  // program runs; given back 600 ms later each time, the program starts
  // again and shows its default view.
  test(`${name}: a context lost as the page makes it, and one lost while running, are waited for`, async () => {
    const e = files.expect;
    const planted = await serve({ extra: { '/faces/': `${files.dir}/faces` },
                                  headScript: `(${plant})(${JSON.stringify({ atCreation: true })})` });
    const engine = await open();
    try {
      await engine.goto(planted.origin + '/');
      for (const moment of ['as the page makes it', 'while running']) {
        if (moment === 'while running')
          await engine.evaluate(() => window.orvalisFault.lose());
        for (const end = Date.now() + limit(10000); Date.now() < end;) {
          if (await engine.evaluate(() => document.body.dataset.life) === 'waiting')
            break;
          await sleep(100);
        }
        assert.equal(await engine.evaluate(() => document.body.dataset.life), 'waiting', `${name}, ${moment}`);
        assert.equal(await textOf(engine, 'notice'), 'The browser took the viewer\'s drawing surface away. It ' +
          'comes back by itself, and the program then starts again with the same images; the turn is lost.');
        await sleep(600);
        await engine.evaluate(() => window.orvalisFault.restore());
        await waitForHelp(engine);
        await shows(engine, `${name}, ${moment}`, cx, cy, e.twoPasses, e.tolerance);
        await shows(engine, `${name}, ${moment}`, cx + 245, cy, e.black, 0);
      }
      assert.equal(await engine.evaluate(() => window.orvalisFault.deadObjects), 0);
      assert.deepEqual(await engine.errors(), []);
    } finally {
      await engine.close();
      planted.close();
    }
  });

  // A history picked where the drawing buffer is twice the CSS size: the
  // screen's own pixel under the click, at the centre and at the cube's
  // silhouette, its sums adding up and ending on the colour the screen shows.
  test(`${name}: a pixel's history picked at a pixel ratio of 2 adds up and ends on the screen's colour`, async () => {
    const engine = await open({ ratio: 2 });
    try {
      await engine.goto(server.origin + '/');
      await waitForHelp(engine);
      assert.equal(await engine.evaluate(() => devicePixelRatio), 2);
      await clickOn(engine, 'order-start');
      await clickOn(engine, 'order-play');
      for (let i = 0; i < 11; ++i)
        await clickOn(engine, 'order-next');
      const text = (id) => textOf(engine, id);
      assert.match(await text('order-step'), /^Step 12 of 12\./);
      // The screen's picture, without the marks over it.
      await engine.evaluate(() => { document.getElementById('marks').style.visibility = 'hidden'; });
      const shot = decodePng(await engine.screenshot());
      await engine.evaluate(() => { document.getElementById('marks').style.visibility = ''; });
      const c = await engine.evaluate(() => {
        const canvas = document.getElementById('viewer');
        return { box: canvas.getBoundingClientRect().toJSON(), width: canvas.width, inner: innerWidth };
      });
      const ratio = shot.width / c.inner;
      assert.equal(c.width, Math.round(c.box.width * 2), `${name}: the buffer of a ${c.box.width} px viewer`);
      // The drivers click on whole CSS pixels, each the corner of a device
      // pixel: the buffer's pixel there, and the screen's.
      const buffer = (cssX, cssY) => [cssX - c.box.x, cssY - c.box.y].map((v) => Math.floor(v * c.width / c.box.width));
      const screen = (cssX, cssY) => {
        const i = (Math.floor(cssY * ratio) * shot.width + Math.floor(cssX * ratio)) * shot.channels;
        return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
      };
      // The centre, and the first pixel of the cube from the left along it.
      const [midX, midY] = [c.box.x + c.box.width / 2, c.box.y + c.box.height / 2].map(Math.round);
      let edgeX = Math.ceil(c.box.x);
      while (edgeX < midX && Math.max(...screen(edgeX, midY)) <= 8)
        ++edgeX;
      for (const [cssX, cssY] of [[midX, midY], [edgeX, midY]]) {
        const [x, y] = buffer(cssX, cssY);
        await clickAt(engine, cssX, cssY);
        for (const end = Date.now() + limit(5000); Date.now() < end;) {
          const head = await text('history-head');
          if (head.startsWith(`Pixel ${x}, ${y} of`))
            break;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
        assert.deepEqual(parseHead(await text('history-head')).buffer, [x, y]);
        const items = await engine.evaluate(() => [...document.querySelectorAll('#history-list li')]
          .map((item) => item.textContent));
        const end = assertChain(parseHistory(items), `${name}, pixel ${x}, ${y}`);
        const shown = screen(cssX, cssY);
        assert.ok(end.every((ch, k) => Math.abs(ch - shown[k]) <= 1),
          `${name}, pixel ${x}, ${y}: the screen shows ${shown}, the history ends on ${end}`);
      }
      assert.deepEqual(await engine.errors(), []);
    } finally {
      await engine.close();
    }
  });
}
