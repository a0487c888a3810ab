// What the page says where it cannot run as it should, on the hosts and
// browsers people have: a browser without WebGL, the page opened from disk,
// and a host that serves the program with another type than
// application/wasm. A sentence each, never an uncaught error.
import { assertClean, fixtures, launch, openPage, serve, watchLesson } from './harness.mjs';

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const files = fixtures();
after(() => files.remove());

test('without WebGL the page says so and what to do', async () => {
  const server = await serve();
  const browser = await launch(['--disable-webgl', '--disable-3d-apis']);
  try {
    const page = await (await browser.newContext()).newPage();
    const lesson = watchLesson(page);
    const viewer = await openPage(browser, server.origin, { page });
    const fault = viewer.page.locator('#fault');
    await fault.waitFor();
    assert.equal(await fault.textContent(), 'This browser has no WebGL, which the viewer draws with. Turn on ' +
      'hardware acceleration in the browser\'s settings, or try another browser.');
    assert.ok(await viewer.page.locator('#viewer').isHidden());
    // A page that cannot run never loads the lesson.
    await page.waitForLoadState('networkidle');
    await page.waitForTimeout(1000);
    assert.deepEqual(lesson, []);
    assert.equal(await viewer.stderr(), '');
    assertClean(viewer);
  } finally {
    await browser.close();
    server.close();
  }
});

let browser;
before(async () => { browser = await launch(); });
after(() => browser.close());

test('opened from disk, the page says the folder must be served, and how', async () => {
  const url = pathToFileURL(process.env.ORVALIS_WEB_SITE + '/index.html').href;
  const viewer = await openPage(browser, 'file://', { url });
  try {
    const fault = viewer.page.locator('#fault');
    await fault.waitFor();
    assert.match(await fault.textContent(), /the folder must be served\. .*python3 -m http\.server /);
    assert.deepEqual(viewer.problems, []);
  } finally {
    await viewer.close();
  }
});

for (const [name, options, sentence] of [
  ['missing', { wasm: null }, 'The program could not be loaded: orvalis-demo.wasm is not on the server (HTTP 404).'],
  ['not WebAssembly', { wasm: Buffer.from('<!doctype html><title>Not found</title>') },
    'The program could not be loaded: orvalis-demo.wasm is not WebAssembly.'],
  ['without its JavaScript', { missing: '/orvalis-demo.js' },
    'The program could not be loaded: orvalis-demo.js did not load.'],
]) {
  test(`a program that is ${name} gets a sentence in place of the viewer, and no uncaught error`, async () => {
    const server = await serve(options);
    try {
      const viewer = await openPage(browser, server.origin);
      const fault = viewer.page.locator('#fault');
      await fault.waitFor();
      assert.equal(await fault.textContent(), sentence);
      assert.ok(await viewer.page.locator('#viewer').isHidden());
      assert.ok(await viewer.page.locator('#commands').isHidden());
      // The browser itself logs each request that failed.
      viewer.problems.splice(0, viewer.problems.length,
        ...viewer.problems.filter((p) => !/Failed to load resource: .* 404/.test(p)));
      assertClean(viewer);
      await viewer.close();
    } finally {
      server.close();
    }
  });
}

test('a host that serves the program as application/octet-stream: it runs, stderr holds only its own lines',
  async () => {
    const server = await serve({ wasmType: 'application/octet-stream' });
    try {
      const viewer = await openPage(browser, server.origin);
      await viewer.waitForHelp(files.expect.help);
      await viewer.choose(files.faces);
      await viewer.waitForHelp(files.expect.help);
      assert.equal(await viewer.stderr(), '');
      await viewer.shows(320, 320, files.expect.twoPasses, files.expect.tolerance);
      assertClean(viewer);
      await viewer.close();
    } finally {
      server.close();
    }
  });
