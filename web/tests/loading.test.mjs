// The page on the wire: what the whole site transfers, the faces compressed
// whatever the host and unpacked into the files the viewer reads, and what
// the viewer shows while it loads on a slow link.
import { assertClean, facts, limit, openPage, openWatched, serve, siteFiles, useBrowser, visitFiles, watchLesson } from
  './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

const shared = useBrowser();
const site = process.env.ORVALIS_WEB_SITE;
const size = (name) => fs.statSync(`${site}/${name}`).size;
const faceNames = facts.faceFiles;

// Each request the page makes, as the browser's network layer saw it: its
// path and the bytes that came over the wire for it, headers included.
async function wire(viewer) {
  const cdp = await viewer.page.context().newCDPSession(viewer.page);
  const paths = new Map();
  const bytes = new Map();
  // Only what is asked for from `count()` on: a request of the page before
  // it (its lesson, in idle time) is not the reload's.
  const asked = new Set();
  let counting = false;
  cdp.on('Network.requestWillBeSent', (e) => counting && asked.add(e.requestId));
  cdp.on('Network.responseReceived', (e) => paths.set(e.requestId, new URL(e.response.url).pathname));
  cdp.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  return { cdp, count: () => { counting = true; },
           received: () => [...bytes].filter(([id]) => asked.has(id)).map(([id, n]) => [paths.get(id), n]) };
}

// The site as built for the page, minified; a mutation run's copy, built
// without the minifier and with its faults' switches in, is held to a limit
// of its own (ORVALIS_WIRE_LIMIT_KIB).
const wireLimitKiB = Number(process.env.ORVALIS_WIRE_LIMIT_KIB || 256);
test(`the whole site, faces included, is under ${wireLimitKiB} KiB on the wire, each file once, and each face ` +
  'compressed', async () => {
  const { viewer, lessonIn } = await openWatched(shared.browser, shared.server.origin);
  try {
    // The first load's files all in, its lesson too, so that only the
    // reload's are counted; then the reload's, its lesson too.
    await viewer.waitForHelp(shared.files.expect.help);
    await lessonIn(1);
    const { count, received } = await wire(viewer);
    count();
    await viewer.page.reload();
    await viewer.waitForHelp(shared.files.expect.help);
    await lessonIn(2);
    const files = received();
    // Each fetched once: what the page's head preloads is what its script then asks for.
    const paths = files.map(([name]) => name);
    assert.deepEqual(paths.filter((name, i) => paths.indexOf(name) !== i), []);
    // The site's own files, the lesson's too, and its code for your own
    // images not before they are chosen.
    assert.deepEqual([...paths].sort(), ['/', ...visitFiles()]);
    assert.ok(visitFiles().length < siteFiles().length);
    const faces = files.filter(([name]) => name.startsWith('/faces/'));
    assert.deepEqual(faces.map(([name]) => name).sort(), faceNames.map((name) => `/faces/${name}.gz`));
    for (const [name, n] of faces) {
      const unpacked = zlib.gunzipSync(fs.readFileSync(`${site}${name}`)).length;
      assert.ok(n < unpacked / 10, `${name}: ${n} bytes on the wire, against ${unpacked} unpacked`);
    }
    const total = files.reduce((sum, [, n]) => sum + n, 0);
    assert.ok(total < wireLimitKiB * 1024, `${total} bytes on the wire`);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});

test('the lesson\'s code comes only after the first drawing, in idle time, and the start never waits for it',
     async () => {
  // The lesson's files held by the server for good: the program still starts.
  const lessonFiles = siteFiles().filter((name) => fs.readFileSync(`${site}${name}`).includes('Read back from the frame'));
  assert.ok(lessonFiles.length > 0);
  const held = await serve({ never: lessonFiles[0] });
  try {
    const viewer = await openPage(shared.browser, held.origin);
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.page.locator('#loading').waitFor({ state: 'hidden' });
    await viewer.close();
  } finally {
    held.close();
  }
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 1200 } });
  const page = await context.newPage();
  const lesson = watchLesson(page);
  await page.addInitScript(() => {
    const draw = WebGLRenderingContext.prototype.drawElements;
    WebGLRenderingContext.prototype.drawElements = function(...args) {
      window.orvalisDrawnAt ??= Date.now();
      return draw.apply(this, args);
    };
  });
  const viewer = await openPage(shared.browser, shared.server.origin, { page });
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    // It comes, unasked, in idle time.
    for (const until = Date.now() + limit(15000); !lesson.length && Date.now() < until;)
      await page.waitForTimeout(100);
    const drawnAt = await page.evaluate(() => window.orvalisDrawnAt);
    assert.ok(lesson.length > 0, 'the lesson came in idle time');
    for (const { url, asked } of lesson)
      assert.ok(asked >= drawnAt, `${url} was asked for ${drawnAt - asked} ms before the first drawing`);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});

test('a lesson that does not arrive is said, the program runs on, and the next press asks for it again',
     async () => {
  const lessonFile = siteFiles().find((name) => fs.readFileSync(`${site}${name}`).includes('Read back from the frame'));
  const server = await serve({ missing: lessonFile });
  const viewer = await openPage(shared.browser, server.origin);
  const asked = [];
  viewer.page.on('request', (r) => new URL(r.url()).pathname === lessonFile && asked.push(r.url()));
  try {
    await viewer.waitForHelp(facts.helpText);
    const order = viewer.page.getByRole('button', { name: 'Drawing order' });
    const status = viewer.page.getByRole('status');
    for (const press of [1, 2]) {
      await order.click();
      await status.getByText('The drawing order\'s code did not arrive. Press Drawing order to ask for it ' +
        'again.').waitFor();
      assert.ok(asked.length >= press, `asked ${asked.length} times after ${press} presses`);
      await viewer.page.evaluate(() => { document.getElementById('ended').textContent = ''; });
    }
    assert.equal(await order.getAttribute('aria-pressed'), 'false');
    assert.ok(await viewer.page.locator('#order').isHidden());
    // The program still takes its keys.
    await viewer.page.getByRole('button', { name: /^Spin/ }).click();
    await viewer.page.locator('#commands button[data-mode="spin"][aria-pressed="true"]').waitFor();
  } finally {
    await viewer.close();
    server.close();
  }
});

// Run in the page before its scripts: notes what the loading indication and
// the commands were at each change of the page, as the program first draws,
// and at the animation frame that shows that drawing.
function watchLoading() {
  window.orvalisLoading = [];
  const note = (when) => {
    const box = document.getElementById('loading');
    if (!box)
      return;
    window.orvalisLoading.push({
      when,
      shown: !box.hidden,
      text: document.getElementById('loading-text').textContent,
      busy: document.getElementById('viewer-box').getAttribute('aria-busy'),
      live: [...document.querySelectorAll('#commands button')].filter((b) => !b.disabled).length,
      modes: [...document.querySelectorAll('#commands button[data-mode]')]
        .map((b) => `${b.textContent} ${b.getAttribute('aria-pressed')}`),
    });
  };
  new MutationObserver(() => note('loading')).observe(document, { subtree: true, childList: true,
    characterData: true, attributes: true });
  for (const name of ['drawArrays', 'drawElements']) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function(...args) {
      if (!window.orvalisDrawn) {
        window.orvalisDrawn = true;
        note('first drawing');
        requestAnimationFrame(() => note('first frame'));
      }
      return draw.apply(this, args);
    };
  }
}

// The loading indication's figures as the page showed them, [got, of] in
// KiB, and what the program and its faces come to, in KiB.
const figuresOf = (seen) => seen
  .map((s) => s.text.match(/^Loading the program and its face images: (\d+) of (\d+) KiB$/))
  .filter(Boolean).map((m) => [Number(m[1]), Number(m[2])]);
const totalKiB = () => Math.ceil((size('orvalis-demo.js') + size('orvalis-demo.wasm') +
  faceNames.reduce((sum, name) => sum + size(`faces/${name}.gz`), 0)) / 1024);

// Whichever way the faces come, the program reads the faces as they were
// made: the same picture as from the plain files, and nothing said about
// them on standard error.
test('the faces the viewer reads are the faces as made, unpacked by the page or by the browser', async () => {
  const plain = fs.mkdtempSync(path.join(os.tmpdir(), 'orvalis-plain-'));
  for (const name of faceNames)
    fs.writeFileSync(`${plain}/${name}.gz`, zlib.gunzipSync(fs.readFileSync(`${site}/faces/${name}.gz`)));
  const ways = [
    ['the faces as made, sent plain', { extra: { '/faces/': plain } }],
    ['unpacked by the page', {}],
    ['sent gzip-encoded by the host, unpacked by the browser', { gzipEncoding: true }],
  ];
  const pictures = [];
  try {
    for (const [way, hosting] of ways) {
      const server = await serve(hosting);
      try {
        const viewer = await openPage(shared.browser, server.origin);
        await viewer.waitForHelp(shared.files.expect.help);
        assert.equal(await viewer.stderr(), '', way);
        pictures.push(await viewer.picture());
        assertClean(viewer);
        await viewer.close();
      } finally {
        server.close();
      }
    }
  } finally {
    fs.rmSync(plain, { recursive: true, force: true });
  }
  assert.ok(pictures.every((p) => p.data.equals(pictures[0].data)), 'the same picture every way');
});

// A host's encoding makes the faces arrive many times larger than they are
// stored: they count as their own size, and the program still on its way
// is still said to be loading.
test('faces sent gzip-encoded count as their own size while the program is still loading', async () => {
  const server = await serve({ gzipEncoding: true });
  const viewer = await openPage(shared.browser, server.origin, { url: 'about:blank' });
  try {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await viewer.page.route('**/orvalis-demo.wasm*', async (route) => {
      await held;
      await route.continue();
    });
    const faces = new Set();
    viewer.page.on('requestfinished', (r) => {
      if (r.url().includes('/faces/'))
        faces.add(r.url());
    });
    await viewer.page.goto(server.origin + '/');
    await viewer.page.waitForFunction(() => /KiB$/.test(document.getElementById('loading-text').textContent));
    while (faces.size < faceNames.length)
      await viewer.page.waitForTimeout(50);
    await viewer.page.waitForTimeout(200);
    const got = Math.ceil((size('orvalis-demo.js') +
      faceNames.reduce((sum, name) => sum + size(`faces/${name}.gz`), 0)) / 1024);
    assert.equal(await viewer.page.locator('#loading-text').textContent(),
      `Loading the program and its face images: ${got} of ${totalKiB()} KiB`);
    release();
    await viewer.waitForHelp(shared.files.expect.help);
    assertClean(viewer);
  } finally {
    await viewer.close();
    server.close();
  }
});

test('a face that does not arrive whole stays away, and the viewer says which is missing', async () => {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.page.route('**/faces/face3.tga.gz*', (route) =>
      route.fulfill({ body: Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3]) }));
    await viewer.page.reload();
    await viewer.waitForHelp(shared.files.expect.help);
    assert.match(await viewer.stderr(), /^face3\.tga: not found/m);
    assert.doesNotMatch(await viewer.stderr(), /^face[12456]\.tga/m);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});

test('on a slow link the viewer says what is loading and how far until its first frame, with no command live',
  async () => {
    const context = await shared.browser.newContext({ viewport: { width: 1000, height: 1200 } });
    try {
      const page = await context.newPage();
      await page.addInitScript(watchLoading);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      // 400 kbit/s both ways, 400 ms of latency.
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 400,
        downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8 });
      const viewer = await openPage(shared.browser, shared.server.origin, { page });
      await page.waitForFunction(() => window.orvalisLoading.some((s) => s.when === 'first frame'), null,
        { timeout: limit(60000) });
      const seen = await page.evaluate(() => window.orvalisLoading);
      const frame = seen.findIndex((s) => s.when === 'first frame');
      const before = seen.slice(0, seen.findIndex((s) => s.when === 'first drawing') + 1);
      const total = totalKiB();
      const figures = figuresOf(before);
      assert.ok(figures.some(([got]) => got < total / 2), `partway figures: ${JSON.stringify(figures)}`);
      assert.ok(figures.every(([, of]) => of === total), `of ${total} KiB: ${JSON.stringify(figures)}`);
      assert.ok(figures.every(([got], i) => i === 0 || got >= figures[i - 1][0]), 'never going back');
      assert.ok(before.every((s) => s.shown && s.live === 0 && s.busy === 'true'), JSON.stringify(before));
      const { modes, ...shown } = seen[frame];
      assert.deepEqual(shown, { when: 'first frame', shown: false, text: 'Starting the program', busy: null,
        live: 12 });
      // The mode buttons are as the program starts from the first, and do
      // not change as its first frame shows.
      assert.deepEqual(modes, ['Transparency on t true', 'Orthographic off p false',
        'Clockwise is front-facing off f false', 'Spin off space false']);
      // A button still arriving shows the part of its words parsed so far,
      // with the state it has from the first.
      const asStarted = (got, i) => {
        const [text, pressed] = [got.slice(0, got.lastIndexOf(' ')), got.slice(got.lastIndexOf(' ') + 1)];
        const want = modes[i];
        return got === want || (pressed === want.slice(want.lastIndexOf(' ') + 1) && want.startsWith(text));
      };
      assert.ok(before.every((s) => s.modes.every(asStarted)), JSON.stringify(before.map((s) => s.modes)));
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1,
        uploadThroughput: -1 });
      await viewer.waitForHelp(shared.files.expect.help);
      assertClean(viewer);
    } finally {
      await context.close();
    }
  });
