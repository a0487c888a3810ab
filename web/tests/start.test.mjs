// The first run starts whatever order the page, its script, the program and
// the faces arrive in, and on a slow processor; a start that cannot finish
// says so in words and offers to start again, never a silent "Starting the
// program".
import { assertClean, facts, limit, openPage, serve, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();
const help = facts.helpText;

// A page of its own, on a server of its own; `prepare` runs on the page
// before it is opened.
async function withServer(options, prepare, body) {
  const server = await serve(options);
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 1200 } });
  try {
    const page = await context.newPage();
    await prepare(page);
    await body(await openPage(shared.browser, server.origin, { page }));
  } finally {
    await context.close();
    server.close();
  }
}

for (const [name, options, prepare] of [
  // The page's script in, and run, before the parser has reached the viewer.
  ['with the page in two parts, the rest after its script', { splitPage: true }, async () => {}],
  // As phone audits model a mid-range phone.
  ['with the processor slowed four times', {}, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }],
]) {
  test(`the first run starts ${name}`, () => withServer(options, prepare, async (v) => {
    await v.waitForHelp(help);
    await v.page.locator('#loading').waitFor({ state: 'hidden' });
    assert.equal(await v.page.locator('#commands button[data-key="t"]').isEnabled(), true);
    assertClean(v);
  }));
}

// The start's failure said in place of the viewer, within `ms`, in these
// words, with "Start it again" offered; the button.
async function saysStartFailed(v, sentence, ms) {
  const fault = v.page.locator('#fault');
  await fault.waitFor({ timeout: limit(ms) });
  assert.equal(await fault.textContent(), sentence);
  const again = v.page.getByRole('button', { name: 'Start it again' });
  assert.equal(await again.isVisible(), true);
  return again;
}

test('a program that never arrives is said, with "Start it again", within seconds of its stall', () =>
  withServer({ never: '.wasm' }, async () => {}, async (v) => {
    const again = await saysStartFailed(v, 'Nothing more of orvalis-demo.wasm has arrived for 10 s: the server ' +
      'or the connection has stopped sending it. Start it again to load the page afresh.', 20000);
    // It loads the page afresh.
    const reloaded = v.page.waitForEvent('framenavigated');
    await again.click();
    await reloaded;
  }));

test('a throw in the page\'s own code as it starts is said, with "Start it again"', () =>
  withServer({}, async (page) => {
    // The start's emptying of the program's output fails.
    await page.addInitScript(() => {
      Object.defineProperty(HTMLPreElement.prototype, 'textContent', {
        configurable: true,
        set() { throw new Error('planted fault'); },
      });
    });
  }, async (v) => {
    await saysStartFailed(v, 'The page could not start the program: its code failed (Uncaught Error: planted ' +
      'fault). Start it again to load the page afresh.', 5000);
  }));

test('a page whose script is not on the server says so, with "Start it again"', () =>
  withServer({ missing: '/page.js' }, async () => {}, async (v) => {
    await saysStartFailed(v, 'The page\'s script did not load, so the program cannot start. Start it again to ' +
      'load the page afresh.', 5000);
  }));
