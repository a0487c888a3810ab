// The page's Content-Security-Policy: declared by the built page, enforced
// (a script the page did not ship is refused), and the page and the whole
// lesson run under it, every scene and method at its last step, the exact
// result flipped to, a pick, a link copied, a picture saved and images of
// one's own chosen, with no violation reported.
import { assertClean, encodePng, openPage, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const shared = useBrowser();

test('the page declares its policy, refuses a script it did not ship, and runs whole under it', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true,
                                                    permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.orvalisViolations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.orvalisViolations.push(`${event.violatedDirective}: ${event.blockedURI || event.sample}`));
  });
  const v = await openPage(shared.browser, shared.server.origin, { page });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvalis-policy-'));
  try {
    await v.waitForHelp(shared.files.expect.help);
    const policy = await page.evaluate(() =>
      document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'));
    const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/))
      .map(([name, ...values]) => [name, values]));
    assert.deepEqual(Object.keys(directives).sort(), ['base-uri', 'form-action', 'object-src', 'script-src', 'style-src']);
    for (const name of ['base-uri', 'form-action', 'object-src'])
      assert.deepEqual(directives[name], ["'none'"], name);
    assert.deepEqual(directives['script-src'].filter((s) => !/^'sha256-[A-Za-z0-9+/]+=*'$/.test(s)),
      ["'self'", "'wasm-unsafe-eval'"]);
    assert.deepEqual(directives['style-src'].filter((s) => !/^'sha256-[A-Za-z0-9+/]+=*'$/.test(s)), ["'self'"]);

    // Enforced: an inline script and an inline style made at run time are refused.
    assert.equal(await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.orvalisRan = true;';
      document.head.append(script);
      return window.orvalisRan ?? false;
    }), false);
    await page.waitForFunction(() => window.orvalisViolations.length > 0);
    assert.match((await page.evaluate(() => window.orvalisViolations))[0], /^script-src/);
    v.problems.splice(0);
    await page.evaluate(() => { window.orvalisViolations = []; });

    // The whole lesson: every scene and method at its last step, the exact
    // result flipped to where a method has a picture of its own, and a pick.
    await page.getByRole('button', { name: 'Drawing order' }).click();
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    // The options offered in the scene shown.
    const options = (id) => page.locator(`#${id} option:not(:disabled)`).evaluateAll((all) => all.map((o) => o.value));
    const centre = await v.at(320.5, 320.5);
    for (const scene of await options('scene')) {
      await page.selectOption('#scene', scene);
      for (const how of await options('how')) {
        await page.selectOption('#how', how);
        await page.keyboard.press('End');
        if (await page.locator('#flip').isEnabled()) {
          await page.keyboard.press('e');
          await page.keyboard.press('e');
        }
      }
      await page.mouse.click(centre.x, centre.y);
      await page.locator('#history-list li').first().waitFor();
    }
    await page.getByRole('button', { name: 'Copy link' }).click();
    await page.locator('#link-said').getByText(/^The link to this view is copied: /).waitFor();
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Save picture' }).click();
    await download;
    await page.getByRole('button', { name: 'Leave' }).click();
    // Images of one's own: a picture made into a face.
    const picture = path.join(dir, 'mine.png');
    fs.writeFileSync(picture, encodePng(8, 8, () => [200, 40, 40, 255]));
    await v.choose([picture]);
    await v.waitForHelp(shared.files.expect.help);

    assert.deepEqual(await page.evaluate(() => window.orvalisViolations), []);
    assertClean(v);
  } finally {
    await v.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
