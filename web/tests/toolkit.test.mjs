// The page's own toolkit as the program meets it: the arrow keys and a
// vertical drag turn the cube, by the same analytic colours as the native
// tests; the main loop gives idle once a frame and only on animation frames;
// a run that ended, or was replaced, reacts to nothing and leaves no frame or
// timer behind; and every file the page loads is named with its content's
// hash.
import { assertClean, limit, openWatched, useBrowser, visitFiles, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';

const cx = 320, cy = 320;
const shared = useBrowser();

// A page on the test faces, the viewer focused; `size` is its viewport.
const run = (body, size = { width: 1000, height: 1200 }) =>
  withTestFaces(shared, { device: { viewport: size } }, body);

// The program's callbacks by their arguments: mouse (button, state, x, y),
// keyboard (key, x, y), motion and reshape (x, y), display and idle ().
const mouseCalls = (calls) => calls.filter((c) => c.args.length === 4).map((c) => c.args);
const noArgCalls = (calls) => calls.filter((c) => c.args.length === 0);

async function turnAndSpin(v) {
  const { x, y } = await v.origin();
  await v.page.mouse.move(x + cx, y + cy);
  await v.page.mouse.down();
  await v.page.mouse.move(x + cx + 50, y + cy + 20);
  await v.page.mouse.up();
  await v.page.keyboard.press('Space');
}

test('each arrow key is a 25-pixel left drag: 18 turn the cube 90 degrees, and the page does not scroll', () =>
  run(async (v, e) => {
    const since = await v.callCount();
    await v.page.keyboard.press('ArrowRight');
    // Press at the window's middle, 25 pixels right, release there.
    assert.deepEqual(mouseCalls(await v.calls(since)), [[0, 0, 320, 320], [0, 1, 345, 320]]);
    assert.deepEqual((await v.calls(since)).filter((c) => c.args.length === 2).map((c) => c.args), [[345, 320]]);
    for (let i = 1; i < 18; ++i)
      await v.page.keyboard.press('ArrowRight');
    await v.shows(cx, cy, e.leftOverRight, e.tolerance);
    for (let i = 0; i < 18; ++i)
      await v.page.keyboard.press('ArrowLeft');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    // Down turns about x: the top face comes to the front. The page, taller
    // than its viewport and scrolled to the viewer, stays where it is.
    const scrolled = await v.page.evaluate(() => window.scrollY);
    assert.ok(scrolled > 0 || await v.page.evaluate(() => document.documentElement.scrollHeight > innerHeight));
    for (let i = 0; i < 18; ++i)
      await v.page.keyboard.press('ArrowDown');
    assert.equal(await v.page.evaluate(() => window.scrollY), scrolled);
    await v.shows(cx, cy, e.topOverBottom, e.tolerance);
    for (let i = 0; i < 18; ++i)
      await v.page.keyboard.press('ArrowUp');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }, { width: 1000, height: 700 }));

test('a vertical drag turns the cube about x: 450 pixels down is 90 degrees', () => run(async (v, e) => {
  const { x, y } = await v.origin();
  await v.page.mouse.move(x + cx, y + 100);
  await v.page.mouse.down();
  await v.page.mouse.move(x + cx, y + 550, { steps: 5 });
  await v.page.mouse.up();
  await v.shows(cx, cy, e.topOverBottom, e.tolerance);
}));

test('the mouse buttons reach the program with the toolkit\'s numbers, where they are pressed', () =>
  run(async (v) => {
    const { x, y, scale } = await v.origin();
    const since = await v.callCount();
    await v.page.mouse.move(x + 10 * scale, y + 20 * scale);
    for (const button of ['left', 'middle', 'right']) {
      await v.page.mouse.down({ button });
      await v.page.mouse.up({ button });
    }
    // GLUT_LEFT_BUTTON 0, GLUT_MIDDLE_BUTTON 1, GLUT_RIGHT_BUTTON 2; down 0, up 1.
    assert.deepEqual(mouseCalls(await v.calls(since)),
      [[0, 0, 10, 20], [0, 1, 10, 20], [1, 0, 10, 20], [1, 1, 10, 20], [2, 0, 10, 20], [2, 1, 10, 20]]);
  }));

test('the spin gives idle once a frame and on animation frames alone, so it waits while they are held back, ' +
  'as for a hidden page', () => run(async (v) => {
  await turnAndSpin(v);
  // Twenty frames' calls, however long the machine takes for them.
  const callsSince = async (since, count) => {
    for (const end = Date.now() + limit(20000); Date.now() < end; await v.page.waitForTimeout(50)) {
      const calls = noArgCalls(await v.calls(since));
      if (calls.length >= count)
        return calls;
    }
    assert.fail(`fewer than ${count} calls of idle and display`);
  };
  let since = await v.callCount();
  const spinning = await callsSince(since, 40);
  // Each frame one idle and one display, the two callbacks of no argument.
  const counts = new Map();
  spinning.forEach((c) => counts.set(c.callback, (counts.get(c.callback) || 0) + 1));
  const perCallback = [...counts.values()];
  assert.equal(perCallback.length, 2);
  assert.ok(Math.abs(perCallback[0] - perCallback[1]) <= 1, `idle and display: ${perCallback}`);

  await v.page.evaluate(() => window.orvalisTest.hold());
  await v.page.waitForTimeout(100);
  since = await v.callCount();
  await v.page.waitForTimeout(500);
  assert.equal((await v.calls(since)).length, 0, 'the spin went on without animation frames');
  since = await v.callCount();
  await v.page.evaluate(() => window.orvalisTest.release());
  await callsSince(since, 2);
  await v.page.keyboard.press('Space');
}));

test('keys reach the program as the characters the native toolkit gives; with Ctrl, Alt or Meta they stay ' +
  'the browser\'s', () => run(async (v) => {
  const since = await v.callCount();
  for (const key of ['t', 'Shift+T', 'Space', 'Enter', 'Backspace', 'Delete', 'Control+t', 'Alt+t', 'Meta+t', 'F2', 'x'])
    await v.page.keyboard.press(key);
  const keys = (await v.calls(since)).filter((c) => c.args.length === 3).map((c) => c.args[0]);
  assert.deepEqual(keys, [116, 84, 32, 13, 8, 127, 120]);
}));

test('quitting while the cube spins ends the run: nothing reacts after, no listener, frame or timer is left', () =>
  run(async (v) => {
    await turnAndSpin(v);
    await v.page.waitForTimeout(200);
    // The spin's next frame is kept back, so that it is still asked for as the run ends.
    await v.page.evaluate(() => window.orvalisTest.hold());
    await v.page.keyboard.press('q');
    await v.page.getByText('The program ended with exit status 1.').waitFor();
    assert.deepEqual(await v.pending(), { frames: 0, timers: 0 });
    await v.page.evaluate(() => window.orvalisTest.release());
    const cdp = await v.page.context().newCDPSession(v.page);
    const { result } = await cdp.send('Runtime.evaluate', { expression: 'document.getElementById("viewer")' });
    assert.deepEqual((await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId })).listeners, []);
    // A key, a drag and the buttons' calls, on the ended run's canvas.
    await v.focus();
    const since = await v.callCount();
    const last = await v.picture();
    await v.page.keyboard.press('t');
    await v.page.keyboard.press('ArrowRight');
    const { x, y } = await v.origin();
    await v.page.mouse.move(x + 100, y + cy);
    await v.page.mouse.down();
    await v.page.mouse.move(x + 500, y + cy);
    await v.page.mouse.up();
    await v.page.waitForTimeout(300);
    assert.equal(await v.callCount(), since, 'an ended run called the program');
    assert.ok(last.data.equals((await v.picture()).data), 'the picture changed after the end');
    assert.deepEqual(await v.pending(), { frames: 0, timers: 0 });
  }));

test('after several restarts only the newest run reacts, and no listener of the page is left over', () =>
  run(async (v, e) => {
    const cdp = await v.page.context().newCDPSession(v.page);
    const listeners = async () => {
      const counts = [];
      for (const expression of ['window', 'document']) {
        const { result } = await cdp.send('Runtime.evaluate', { expression });
        counts.push((await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId })).listeners.length);
      }
      return counts;
    };
    const before = await listeners();
    for (let i = 0; i < 3; ++i) {
      await v.page.getByRole('button', { name: 'Quit q' }).click();
      await v.page.getByRole('button', { name: 'Start it again' }).click();
      await v.waitForHelp(e.help);
    }
    assert.deepEqual(await listeners(), before);
    const runs = await v.page.evaluate(() => window.orvalisTest.memories.length);
    const since = await v.callCount();
    await v.focus();
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.front, e.tolerance);
    const calls = await v.page.evaluate((n) => window.orvalisTest.calls.slice(n), since);
    assert.ok(calls.length > 0);
    assert.deepEqual([...new Set(calls.map((c) => c.run))], [runs - 1]);
  }));

test('every file the page loads is named with the hash of its content', async () => {
  const { viewer, lessonIn } = await openWatched(shared.browser, shared.server.origin);
  // The first load's files all in, its lesson too, so that only the
  // reload's are read; then the reload's, its lesson too.
  await viewer.waitForHelp(shared.files.expect.help);
  await lessonIn(1);
  const loaded = [];
  let reading = true;
  viewer.page.on('response', (r) => {
    if (reading)
      loaded.push(r.body().then((body) => [r.url(), body]));
  });
  try {
    await viewer.page.reload();
    await viewer.waitForHelp(shared.files.expect.help);
    await lessonIn(2);
    reading = false;
    const files = (await Promise.all(loaded)).filter(([url]) => new URL(url).pathname !== '/');
    const names = files.map(([url]) => new URL(url).pathname).sort();
    assert.deepEqual(names, visitFiles());
    for (const [url, body] of files) {
      const hash = crypto.createHash('sha256').update(body).digest('hex').slice(0, 16);
      assert.equal(new URL(url).search, `?v=${hash}`, url);
    }
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});

// The browser takes the viewer's context, as it does to save memory or after
// a fault of the graphics: WEBGL_lose_context does the same.
const loseContext = (v) => v.page.evaluate(() => {
  window.orvalisLost = document.getElementById('viewer').getContext('webgl').getExtension('WEBGL_lose_context');
  window.orvalisLost.loseContext();
});

test('a lost context: the page says so, and when the browser gives it back the program starts again', () =>
  run(async (v, e) => {
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.front, e.tolerance);
    await loseContext(v);
    const said = v.page.getByRole('status');
    await said.getByText('The browser took the viewer\'s drawing surface away. It comes back by itself, and ' +
      'the program then starts again with the same images; the turn is lost.').waitFor();
    assert.ok(await v.page.getByRole('button', { name: 'Quit q' }).isDisabled());
    await v.page.evaluate(() => window.orvalisLost.restoreContext());
    await v.waitForHelp(e.help);
    // A fresh start: transparency on again.
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    assert.equal(await said.textContent(), '');
    await v.focus();
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.front, e.tolerance);
  }));

test('a lost context never given back: after 5 s "Start it again" draws on a fresh canvas', () =>
  run(async (v, e) => {
    await loseContext(v);
    const again = v.page.getByRole('button', { name: 'Start it again' });
    await again.waitFor({ timeout: limit(8000) });
    assert.equal(await v.page.locator('#notice').textContent(), 'The browser has not given the viewer\'s drawing ' +
      'surface back. Start the program again to draw on a new one.');
    await again.click();
    await v.waitForHelp(e.help);
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    assert.deepEqual(await v.pending(), { frames: 0, timers: 0 });
  }));
