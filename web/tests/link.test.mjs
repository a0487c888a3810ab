// A link to the view: the address's fragment opens the drawing order on its
// scene, method, step and picked pixel, with the program turned, zoomed and
// in the modes it says, through the program's own keys and mouse; Copy link
// gives that link back; a pair the page does not know is said and left out.
import { openPage, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();

async function opened(fragment) {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 1200 },
                                                    permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  const v = await openPage(shared.browser, shared.server.origin, { url: `${shared.server.origin}/${fragment}`, page });
  await v.waitForHelp(shared.files.expect.help);
  return v;
}
const pressed = (v, name) => v.page.getByRole('button', { name }).getAttribute('aria-pressed');
async function copied(v) {
  await v.page.evaluate(() => { document.getElementById('link-said').textContent = ''; });
  await v.page.getByRole('button', { name: 'Copy link' }).click();
  await v.page.locator('#link-said').getByText(/^The link to this view is copied: /).waitFor();
  return v.page.evaluate(() => navigator.clipboard.readText());
}

test('a link opens the drawing order on its scene, method, step and pixel, the program as it says, and Copy link ' +
  'gives it back', async () => {
  const fragment = '#scene=inner&how=nested&step=7&pixel=320,300&turn=20,-35&projection=orthographic&zoom=2' +
    '&winding=clockwise';
  const v = await opened(fragment);
  try {
    await v.page.locator('#order-step').getByText(/^Step 7 of 24\. /).waitFor();
    assert.deepEqual(await v.page.evaluate(() => ['scene', 'how'].map((id) => document.getElementById(id).value)),
      ['inner', 'nested']);
    assert.match(await v.page.locator('#history-head').textContent(), /in pixel 320, 300 of the program's 640 × 640 window, through outer's far, inner, outer's near, in a cube inside the cube:$/);
    assert.equal(await pressed(v, 'Orthographic p'), 'true');
    assert.equal(await pressed(v, 'Clockwise is front-facing f'), 'true');
    assert.equal(await pressed(v, 'Transparency t'), 'true');
    // The turn and the zoom as the program holds them, read back.
    assert.equal(await copied(v), `${shared.server.origin}/${fragment}`);
    assert.equal(await v.page.evaluate(() => location.hash), fragment);
    assert.equal(await v.page.locator('#link-said').textContent(), `The link to this view is copied: ${shared.server.origin}/${fragment}`);
    // Out of the drawing order, a turn by the keys, and the link again.
    await v.page.getByRole('button', { name: 'Leave' }).click();
    await v.focus();
    await v.page.keyboard.press('ArrowLeft');
    assert.equal(await copied(v), `${shared.server.origin}/#turn=20,-40&projection=orthographic&zoom=2&winding=clockwise`);
    assert.deepEqual(v.problems, []);
  } finally {
    await v.close();
  }
});

// Depth peeling's layers and weighted blending's weights travel too; more
// layers than the scene is deep are said and left out.
test('a link opens depth peeling with its layers and weighted blending with its weights, and gives them back',
  async () => {
    const fragment = '#scene=inner&how=peel&step=2&layers=3&turn=20,-35';
    const v = await opened(fragment);
    try {
      await v.page.locator('#order-step').getByText(/^Step 2 of 3\. Depth peeling, layer 2 of 3: /).waitFor();
      assert.equal(await v.page.locator('#layers').inputValue(), '3');
      assert.equal(await copied(v), `${shared.server.origin}/${fragment}`);
      await v.page.selectOption('#how', 'weighted');
      await v.page.selectOption('#weights', 'farther');
      assert.match(await v.page.locator('#order-step').textContent(), /^Step 1 of 3\. Weighted blended transparency, by distance, cubed /);
      assert.equal(await copied(v), `${shared.server.origin}/#scene=inner&how=weighted&step=1&weights=farther&turn=20,-35`);
      assert.deepEqual(v.problems, []);
    } finally {
      await v.close();
    }
    const deep = await opened('#scene=inner&how=peel&layers=9');
    try {
      await deep.page.locator('#link-said').getByText(/is not understood here/).waitFor();
      assert.match(await deep.page.locator('#link-said').textContent(), /“⁨layers=9⁩”/);
      assert.match(await deep.page.locator('#order-step').textContent(), /^Step \d+ of 4\. Depth peeling/);
    } finally {
      await deep.close();
    }
  });

test('a pair of a link the page does not know is said and left out, and the rest is shown', async () => {
  const v = await opened('#scene=nowhere&zoom=3&colour=red&step=999&transparency=off');
  try {
    await v.page.locator('#link-said').getByText(/not understood/).waitFor();
    assert.equal(await v.page.locator('#link-said').textContent(),
      'The link\'s “\u2068scene=nowhere\u2069”, “\u2068colour=red\u2069” and “\u2068step=999\u2069” are not understood ' +
      'here, and left out; the rest is shown.');
    await v.page.locator('#order-step').getByText(/^Step 1 of 6\. The one pass/).waitFor();
    assert.equal(await pressed(v, 'Transparency t'), 'false');
    assert.equal(await copied(v), `${shared.server.origin}/#step=1&zoom=3&transparency=off`);
  } finally {
    await v.close();
  }
});

// The picked pixel as the screen has it, at a drawing buffer of another size
// than the window, and the exact result shown in the method's place: both
// come back whole from the link Copy link gives. The pixel is one that no
// whole pixel of the window names, so that a link of window pixels alone
// would open on its neighbour.
test('a link copied with the exact result shown opens on it, at the very pixel of the screen picked', async () => {
  const v = await opened('#scene=inner&step=24&pixel=320,320');
  let link, head;
  try {
    await v.page.locator('#history-head').getByText(/^Pixel /).waitFor();
    const side = await v.page.evaluate(() => document.getElementById('viewer').width);
    const named = new Set(Array.from({ length: 640 }, (_, w) => Math.floor((w + 0.5) * side / 640)));
    const x = [...Array(side).keys()].find((b) => b > side / 2 && !named.has(b));
    assert.ok(x, `a ${side} buffer, every pixel of which a window pixel names`);
    const box = await v.page.locator('#viewer').boundingBox();
    await v.page.mouse.click(box.x + (x + 0.5) * box.width / side, box.y + 300.5 * box.height / side);
    await v.page.keyboard.press('e');
    await v.page.locator('#history-head').getByText(/through the exact result, in place of/).waitFor();
    head = await v.page.locator('#history-head').textContent();
    assert.match(head, new RegExp(`^Pixel ${x}, 300 of the ${side} × ${side} drawing buffer`));
    link = await copied(v);
    assert.match(link, /#scene=inner&step=24&exact=on&pixel=\d+\.\d\d,\d+(\.\d\d)?$/);
  } finally {
    await v.close();
  }
  const again = await opened(link.slice(link.indexOf('#')));
  try {
    await again.page.locator('#history-head').getByText(/through the exact result, in place of/).waitFor();
    assert.equal(await again.page.locator('#history-head').textContent(), head);
    assert.equal(await again.page.locator('#flip').getAttribute('aria-pressed'), 'true');
    assert.equal(await copied(again), link);
    assert.deepEqual(again.problems, []);
  } finally {
    await again.close();
  }
});

// Links as they reach a page: mangled, over-long, or with characters that
// would turn a sentence round; each bad pair said, isolated and cut, the
// rest shown, and nothing thrown.
test('a link with a broken encoding or a long value says those pairs, isolated and cut, and shows the rest',
  async () => {
    const long = 'x'.repeat(100000);
    const v = await opened(`#zoom=2&%E0%A4%A&how=onePass&scene=inner%ZZ&spin=%ff&colour=\u202Ered${long}&step=3`);
    try {
      await v.page.locator('#link-said').getByText(/not understood/).waitFor();
      assert.equal(await v.page.locator('#link-said').textContent(),
        'The link\'s “\u2068%E0%A4%A\u2069”, “\u2068scene=inner%ZZ\u2069”, “\u2068spin=%ff\u2069” and ' +
        `“\u2068colour=\u202Ered${'x'.repeat(40 - 'colour=\u202Ered'.length)}…\u2069” are not understood here, and left out; the rest is shown.`);
      await v.page.locator('#order-step').getByText(/^Step 3 of 6\. The one pass/).waitFor();
      assert.equal(await copied(v), `${shared.server.origin}/#how=onePass&step=3&zoom=2`);
      assert.deepEqual(v.problems, []);
    } finally {
      await v.close();
    }
  });

// A fragment that changes under the running page, as a link pasted into the
// same tab and Back and Forward change it: followed each time as a fresh
// link would be.
test('a fragment changed while the page runs is followed as a fresh link, Back and Forward too', async () => {
  const v = await opened('');
  try {
    await v.page.evaluate(() => { location.hash = '#transparency=off&how=onePass'; });
    await v.page.locator('#order-step').getByText(/^Step 1 of 6\. The one pass/).waitFor();
    assert.equal(await pressed(v, 'Transparency t'), 'false');
    await v.page.evaluate(() => { location.hash = '#zoom=1'; });
    await v.waitForHelp(shared.files.expect.help);
    await v.page.waitForFunction(() => document.body.dataset.life === 'running');
    assert.equal(await pressed(v, 'Transparency t'), 'true');
    await v.page.goBack();
    await v.page.locator('#order-step').getByText(/^Step 1 of 6\. The one pass/).waitFor();
    assert.equal(await pressed(v, 'Transparency t'), 'false');
    await v.page.goForward();
    await v.page.waitForFunction(() => document.body.dataset.life === 'running');
    assert.equal(await copied(v), `${shared.server.origin}/#zoom=1`);
    assert.deepEqual(v.problems, []);
  } finally {
    await v.close();
  }
});
