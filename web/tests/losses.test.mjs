// The page under a lost WebGL context, at every phase of its life: the
// browser takes the context (WEBGL_lose_context) as the page makes it, while
// the program is still arriving, just before the program's main, while it
// runs, spins, fills the screen, shows the drawing order, changes a scene and
// shows each step of a method; and gives it back 600 ms later. Each time the
// page says it waits, makes no GL object on the lost context, fetches
// nothing twice, and then shows the very frame a start without a fault
// shows, with no page error. A context never given back, one the browser
// refuses, and a throw or an exit inside the program are said in words.
import { assertClean, fixtures, launch, limit, openPage, serve } from './harness.mjs';
import { plant } from './plant.mjs';

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

const waitingWords = 'The browser took the viewer\'s drawing surface away. It comes back by itself, and the ' +
  'program then starts again with the same images; the turn is lost.';
const lostWords = 'The browser has not given the viewer\'s drawing surface back. Start the program again to draw ' +
  'on a new one.';
const noWebGLWords = 'This browser has no WebGL, which the viewer draws with. Turn on hardware acceleration in ' +
  'the browser\'s settings, or try another browser.';

let browser, server, files, reference;
before(async () => {
  browser = await launch();
  server = await serve();
  files = fixtures();
  // The frame of a start without a fault, on the demo's own images.
  const clean = await openPage(browser, server.origin);
  await clean.waitForHelp(files.expect.help);
  reference = await clean.picture();
  assertClean(clean);
  await clean.close();
});
after(async () => {
  await browser.close();
  server.close();
  files.remove();
});

// A page on `on` (a server) with `plan` planted before its scripts.
async function open(plan = {}, on = server) {
  const page = await (await browser.newContext({ viewport: { width: 1000, height: 1200 } })).newPage();
  await page.addInitScript(plant, plan);
  const asked = new Map();
  page.on('request', (r) => {
    const name = new URL(r.url()).pathname;
    asked.set(name, (asked.get(name) || 0) + 1);
  });
  const viewer = await openPage(browser, on.origin, { page });
  viewer.asked = asked;
  return viewer;
}

// A test's body on a page with `plan` planted (open's); the page must then
// be clean.
const inPage = (plan, body, on) => async () => {
  const v = await open(plan, on);
  try {
    await body(v);
    assertClean(v);
  } finally {
    await v.close();
  }
};

const lifeIs = (v, state) => v.page.waitForFunction((s) => document.body.dataset.life === s, state,
                                                    { timeout: limit(15000) });
const lose = (v) => v.page.evaluate(() => window.orvalisFault.lose());
const restore = (v) => v.page.evaluate(() => window.orvalisFault.restore());
const click = (v, name) => v.page.getByRole('button', { name, exact: true }).click();

// The page waits, in words over the viewer, with nothing of the loading
// note or the commands live.
async function saysWaiting(v) {
  await lifeIs(v, 'waiting');
  assert.deepEqual(await v.page.evaluate(() => ({
    notice: document.getElementById('notice').hidden ? null : document.getElementById('notice').textContent,
    loading: !document.getElementById('loading').hidden,
    live: !document.querySelector('#commands button[data-key="t"]').disabled,
  })), { notice: waitingWords, loading: false, live: false });
}

// Given back, the page starts the program again and shows the frame of a
// start without a fault; nothing was made on the lost context.
async function backAsAtStart(v) {
  await v.page.waitForTimeout(600);
  await restore(v);
  await lifeIs(v, 'running');
  await v.waitForHelp(files.expect.help);
  await v.page.evaluate(() => document.activeElement?.blur());
  await sameAsReference(v);
  assert.equal(await v.page.evaluate(() => window.orvalisFault.deadObjects), 0, 'GL objects made on a lost context');
}

async function sameAsReference(v) {
  let differ;
  for (const end = Date.now() + limit(5000); Date.now() < end;) {
    const shot = await v.picture();
    assert.equal(shot.width, reference.width);
    differ = 0;
    for (let i = 0; i < shot.data.length; ++i)
      differ += shot.data[i] !== reference.data[i] ? 1 : 0;
    if (differ === 0)
      return;
    await v.page.waitForTimeout(100);
  }
  assert.fail(`${differ} bytes of the frame differ from a start without a fault`);
}

// Nothing of the site fetched twice, the program and its faces included.
function fetchedOnce(v) {
  const twice = [...v.asked].filter(([name, n]) => n > 1 && name !== '/');
  assert.deepEqual(twice, [], 'fetched more than once');
  assert.ok([...v.asked.keys()].some((name) => name.endsWith('.wasm')), JSON.stringify([...v.asked]));
}

test('lost as the page makes its context: the page waits, then starts on the context given back',
  inPage({ atCreation: true }, async (v) => {
    await saysWaiting(v);
    await backAsAtStart(v);
    assert.equal(await v.page.evaluate(() => window.orvalisFault.contexts), 1, 'a context made again');
    fetchedOnce(v);
  }));

test('lost while the program is still arriving: the wait, then the start once it is in, nothing fetched twice',
  async () => {
    const slow = await serve({ held: '.wasm' });
    const v = await open({}, slow);
    try {
      await v.page.waitForFunction(() => performance.getEntriesByType('resource')
        .some((entry) => entry.name.includes('.wasm')) || !document.getElementById('loading').hidden);
      await lose(v);
      await saysWaiting(v);
      await v.page.waitForTimeout(600);
      await restore(v);
      await lifeIs(v, 'loading');
      // The loading note is back, over the viewer, until the program is in.
      assert.ok(await v.page.locator('#loading').isVisible());
      slow.release();
      await lifeIs(v, 'running');
      await v.waitForHelp(files.expect.help);
      await sameAsReference(v);
      assert.equal(slow.asked.get([...slow.asked.keys()].find((name) => name.endsWith('.wasm'))), 1);
      fetchedOnce(v);
      assert.equal(await v.page.evaluate(() => window.orvalisFault.deadObjects), 0);
      assertClean(v);
    } finally {
      await v.close();
      slow.close();
    }
  });

test('lost just before the program makes its window, the page not yet told: nothing is made on it, then the wait',
  inPage({ beforeMain: true }, async (v) => {
    await saysWaiting(v);
    assert.equal(await v.stdout(), '');
    await backAsAtStart(v);
    fetchedOnce(v);
  }));

// Each phase of a run the context is lost in: what brings the page there,
// then the loss, in the same task where `during` says so.
const phases = [
  ['running', async () => {}],
  ['spinning', async (v) => {
    await v.page.locator('#commands button[data-key=" "]').click();
    await v.page.waitForTimeout(300);
  }],
  ['in full screen', async (v) => {
    await click(v, 'Full screen');
    await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  }],
  ['with the drawing order open', async (v) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
  }],
  ['during a scene change', async (v) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
    // Lost as the change begins, before the page hears of it.
    await v.page.evaluate(() => {
      window.orvalisFault.lose();
      const choice = document.getElementById('scene');
      choice.value = 'inner';
      choice.dispatchEvent(new Event('change'));
    });
  }, true],
  // The order-independent methods make their own targets and programs,
  // and the capabilities' trial its own, as they are first chosen; live,
  // each of the program's frames draws with them.
  ['as depth peeling is first chosen, its trial with it', async (v) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
    await v.page.evaluate(() => {
      window.orvalisFault.lose();
      const choice = document.getElementById('how');
      choice.value = 'peel';
      choice.dispatchEvent(new Event('change'));
    });
  }, true],
  ['with weighted blending drawn live while the cube spins', async (v) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
    await v.page.selectOption('#scene', 'inner');
    await v.page.selectOption('#how', 'weighted');
    // Turned, then spinning, by the viewer's own keys (the program spins
    // a turned cube): the order stays open, drawn live.
    await v.focus();
    await v.page.keyboard.press('ArrowRight');
    await v.page.keyboard.press(' ');
    await v.page.locator('#order-step').getByText(/^Turning, live/).waitFor();
  }],
  ['with the frame over the page shown', async (v) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
    // The line of its choices shown as on a wide screen.
    await v.page.evaluate(() => document.getElementById('over-line').style.setProperty('display', 'flex'));
    await v.page.getByRole('button', { name: 'Over the page' }).click();
    await v.page.locator('#order-step').getByText(/Over the page, on white/).waitFor();
  }],
];
for (const [name, reach, lostAlready] of phases) {
  test(`lost ${name}: the page waits, then starts again with the frame of a start without a fault`,
    inPage({}, async (v) => {
      await v.waitForHelp(files.expect.help);
      await reach(v);
      if (!lostAlready)
        await lose(v);
      await saysWaiting(v);
      assert.equal(await v.page.evaluate(() => document.fullscreenElement), null);
      await backAsAtStart(v);
      fetchedOnce(v);
    }));
}

// Each step's picture is the one it shows before any loss: the lesson draws
// on the context given back with what it makes afresh there.
test('lost at each step of the two passes in the drawing order, given back each time', inPage({}, async (v) => {
  await v.waitForHelp(files.expect.help);
  const stepText = () => v.page.locator('#order-step').textContent();
  const toStep = async (step) => {
    await click(v, 'Drawing order');
    await lifeIs(v, 'order');
    await click(v, 'Pause');
    while (!(await stepText()).startsWith('Step 1 of'))
      await click(v, 'Back');
    for (let i = 1; i < step; ++i)
      await click(v, 'Next');
    return Number((await stepText()).match(new RegExp(`^Step ${step} of (\\d+)\\.`))[1]);
  };
  const steps = await toStep(1);
  assert.ok(steps > 6, `${steps} steps`);
  const before = [await v.picture()];
  for (let step = 2; step <= steps; ++step) {
    await click(v, 'Next');
    before.push(await v.picture());
  }
  await click(v, 'Leave');
  for (let step = 1; step <= steps; ++step) {
    await toStep(step);
    assert.ok((await v.picture()).data.equals(before[step - 1].data), `step ${step} after a loss`);
    await lose(v);
    await saysWaiting(v);
    await backAsAtStart(v);
  }
}));

test('a context never given back ends in words; "Start it again" then starts on a fresh canvas',
  inPage({ atCreation: true }, async (v) => {
    await saysWaiting(v);
    await lifeIs(v, 'lost');
    assert.equal(await v.page.locator('#notice').textContent(), lostWords);
    await click(v, 'Start it again');
    await lifeIs(v, 'running');
    await v.waitForHelp(files.expect.help);
    await v.page.evaluate(() => document.activeElement?.blur());
    await sameAsReference(v);
    assert.equal(await v.page.evaluate(() => window.orvalisFault.contexts), 2);
    fetchedOnce(v);
  }));

test('a context given back after the wait has ended still starts the program on it', inPage({}, async (v) => {
  await v.waitForHelp(files.expect.help);
  await lose(v);
  await lifeIs(v, 'lost');
  await restore(v);
  await lifeIs(v, 'running');
  await v.waitForHelp(files.expect.help);
  await sameAsReference(v);
}));

for (const [when, plan, reach] of [
  ['as the page starts', { refuse: true }, async () => {}],
  ['at a restart', {}, async (v) => {
    await v.waitForHelp(files.expect.help);
    await lose(v);
    await lifeIs(v, 'lost');
    await v.page.evaluate(() => { window.orvalisFault.refuse = true; });
    await click(v, 'Start it again');
  }],
]) {
  test(`a context the browser refuses ${when} is said as a browser without WebGL`, inPage(plan, async (v) => {
    await reach(v);
    const fault = v.page.locator('#fault');
    await fault.waitFor();
    assert.equal(await fault.textContent(), noWebGLWords);
    assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'failed');
  }));
}

test('a throw inside the program before its first frame is said as its failure, with its message',
  inPage({ arm: ['createTexture', { message: 'a planted fault' }] }, async (v) => {
    const fault = v.page.locator('#fault');
    await fault.waitFor();
    assert.equal(await fault.textContent(), 'The program stopped on an error: a planted fault. Start it again to ' +
      'load the page afresh.');
    assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'failed');
    assert.ok(await v.page.locator('#again').isVisible());
    // Nothing of the page's own start is said to have failed later.
    await v.page.waitForTimeout(1500);
    assert.match(await fault.textContent(), /^The program stopped on an error: a planted fault\./);
    assertClean(v);
    await click(v, 'Start it again');
    await v.waitForHelp(files.expect.help);
  }));

test('a throw inside the program once it runs is said as its failure, and nothing of the run reacts after',
  inPage({}, async (v) => {
    await v.waitForHelp(files.expect.help);
    await v.page.evaluate(() => window.orvalisFault.arm('clear', { message: 'a planted fault' }));
    await v.page.locator('#commands button[data-key="z"]').click();
    const fault = v.page.locator('#fault');
    await fault.waitFor();
    assert.equal(await fault.textContent(), 'The program stopped on an error: a planted fault. Start it again to ' +
      'load the page afresh.');
    assert.deepEqual(await v.pending(), { frames: 0, timers: 0 });
  }));

// The quit key, handed to the program as it makes its first texture: its
// exit() comes before its first frame.
test('an exit before the first frame is said as the program\'s exit, with its status; "Start it again" runs it',
  inPage({ arm: ['createTexture', { key: 'q' }] }, async (v) => {
    await lifeIs(v, 'ended');
    assert.equal(await v.page.locator('#ended').textContent(),
      'The program ended with exit status 1 before it drew its first frame.');
    assert.ok(await v.page.locator('#loading').isHidden());
    await click(v, 'Start it again');
    await lifeIs(v, 'running');
    await v.waitForHelp(files.expect.help);
  }));
