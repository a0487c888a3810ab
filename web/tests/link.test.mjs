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

test('a pair of a link the page does not know is said and left out, and the rest is shown', async () => {
  const v = await opened('#scene=nowhere&zoom=3&colour=red&step=999&transparency=off');
  try {
    await v.page.locator('#link-said').getByText(/not understood/).waitFor();
    assert.equal(await v.page.locator('#link-said').textContent(),
      'The link\'s “scene=nowhere”, “colour=red” and “step=999” are not understood here, and left out; the rest is shown.');
    await v.page.locator('#order-step').getByText(/^Step 1 of 6\. The one pass/).waitFor();
    assert.equal(await pressed(v, 'Transparency t'), 'false');
    assert.equal(await copied(v), `${shared.server.origin}/#step=1&zoom=3&transparency=off`);
  } finally {
    await v.close();
  }
});
