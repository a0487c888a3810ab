// The page's life, state by state: each way from one state to another, with
// what each state shows (the commands and Full screen live only while a run
// takes them, "Start it again" where a run has ended or its surface is lost,
// the drawing order's panel, the surface's words in the viewer's own box);
// and what must hold across them: Leave shows the live view, quitting in full
// screen leaves it, a surface given back leaves nothing of the wait behind
// and the keyboard where it was, a lost surface keeps the viewer's size, and
// a drag that leaves the viewer still ends in it.
import { limit, useBrowser, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const cx = 320, cy = 320;
const shared = useBrowser();
const wide = { viewport: { width: 1280, height: 800 } };
const run = (body, device = { viewport: { width: 1000, height: 1200 } }) =>
  withTestFaces(shared, { device }, body);

const waitingWords = 'The browser took the viewer\'s drawing surface away. It comes back by itself, and the ' +
  'program then starts again with the same images; the turn is lost.';
const lostWords = 'The browser has not given the viewer\'s drawing surface back. Start the program again to draw ' +
  'on a new one.';

// What each state shows.
const shown = {
  running: { live: true, again: false, order: false, notice: '' },
  order: { live: true, again: false, order: true, notice: '' },
  ended: { live: false, again: true, order: false, notice: '' },
  waiting: { live: false, again: false, order: false, notice: waitingWords },
  lost: { live: false, again: true, order: false, notice: lostWords },
};

async function isIn(v, state) {
  await v.page.waitForFunction((s) => document.body.dataset.life === s, state, { timeout: limit(10000) });
  const got = await v.page.evaluate(() => {
    const notice = document.getElementById('notice');
    return {
      live: !document.querySelector('#commands button[data-key="t"]').disabled,
      full: !document.getElementById('full').disabled,
      again: !document.getElementById('again').hidden,
      order: !document.getElementById('order').hidden,
      notice: notice.hidden ? '' : notice.textContent,
    };
  });
  assert.deepEqual(got, { ...shown[state], full: shown[state].live }, `in ${state}`);
}

const click = (v, name) => v.page.getByRole('button', { name, exact: true }).click();
// The browser takes the viewer's context, as it does to save memory or after
// a fault of the graphics, and gives it back: WEBGL_lose_context does both.
const lose = (v) => v.page.evaluate(() => {
  window.orvalisLost = document.getElementById('viewer').getContext('webgl').getExtension('WEBGL_lose_context');
  window.orvalisLost.loseContext();
});
const restore = (v) => v.page.evaluate(() => window.orvalisLost.restoreContext());

// The ways from state to state: each a step and the state it leads to.
const steps = {
  order: [(v) => click(v, 'Drawing order'), 'order'],
  leave: [(v) => click(v, 'Leave'), 'running'],
  key: [async (v) => { await v.focus(); await v.page.keyboard.press('t'); }, 'running'],
  quit: [async (v) => { await v.focus(); await v.page.keyboard.press('q'); }, 'ended'],
  again: [(v) => click(v, 'Start it again'), 'running'],
  lose: [lose, 'waiting'],
  restore: [restore, 'running'],
  wait: [() => {}, 'lost'],
  // Another choice than the one the page has: five of the test faces.
  choose: [(v) => v.choose(shared.files.faces.slice(0, 5)), 'running'],
};

for (const path of [
  ['order', 'leave'], ['order', 'key'], ['quit', 'again'], ['order', 'quit'], ['lose', 'restore'],
  ['order', 'lose'], ['lose', 'wait', 'again'], ['order', 'choose'],
]) {
  test(`the page's life: running, ${path.map((name) => `${name} to ${steps[name][1]}`).join(', ')}`, () =>
    run(async (v, e) => {
      await isIn(v, 'running');
      for (const name of path) {
        const [step, next] = steps[name];
        await step(v);
        await isIn(v, next);
      }
      if (path.at(-1) !== 'choose' && steps[path.at(-1)][1] === 'running')
        await v.shows(cx, cy, path.at(-1) === 'key' ? e.front : e.twoPasses, e.tolerance);
    }));
}

test('Leave shows the live view, not the step it left', () =>
  run(async (v, e) => {
    await click(v, 'Drawing order');
    await click(v, 'Pause');
    await click(v, 'Next');
    // Step 2: the first far face alone, not the whole frame.
    await v.shows(cx, cy, e.backAlone, e.tolerance);
    await click(v, 'Leave');
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
  }));

test('quitting in full screen leaves it: the exit status and "Start it again" are on the page', () =>
  run(async (v) => {
    await click(v, 'Full screen');
    await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    await v.page.keyboard.press('q');
    await isIn(v, 'ended');
    await v.page.waitForFunction(() => document.fullscreenElement === null);
    // The focus moves once the page has left full screen (its fullscreenchange).
    await v.page.waitForFunction(() => document.activeElement.id === 'again', null, { timeout: limit(5000) });
  }));

test('a surface given back: the program runs on, with the keyboard, and no word of the wait comes later', () =>
  run(async (v, e) => {
    await v.focus();
    await lose(v);
    await isIn(v, 'waiting');
    await restore(v);
    await isIn(v, 'running');
    assert.equal(await v.page.evaluate(() => document.activeElement.id), 'viewer');
    await v.page.keyboard.press('t');
    await v.shows(cx, cy, e.front, e.tolerance);
    // Past the wait's 5 s, nothing of it is left.
    await v.page.waitForTimeout(6000);
    await isIn(v, 'running');
  }));

test('a lost surface keeps the viewer\'s size on a wide screen, its words in the viewer\'s own box', () =>
  run(async (v) => {
    const box = () => v.page.locator('#viewer').boundingBox();
    const before = await box();
    await lose(v);
    await isIn(v, 'waiting');
    assert.deepEqual(await box(), before);
    const words = await v.page.locator('#notice').boundingBox();
    assert.ok(words.x >= before.x && words.x + words.width <= before.x + before.width &&
              words.y >= before.y && words.y + words.height <= before.y + before.height, JSON.stringify(words));
  }, wide));

test('a drag that leaves the viewer ends when the button comes up outside it', () =>
  run(async (v) => {
    const { x, y } = await v.origin();
    await v.page.mouse.move(x + cx, y + cy);
    await v.page.mouse.down();
    await v.page.mouse.move(x + cx + 40, y + cy);
    const since = await v.callCount();
    // Out of the viewer, above it, and up there.
    await v.page.mouse.move(x + cx + 60, 2);
    await v.page.mouse.up();
    const ups = (await v.calls(since)).filter((c) => c.args.length === 4 && c.args[0] === 0 && c.args[1] === 1);
    assert.equal(ups.length, 1);
  }));
