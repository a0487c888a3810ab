// axe-core's checks of the page, its frame included, for WCAG 2.0 and 2.1 A
// and AA and axe's best practices: as the page starts and after the program
// ended.
import { assertClean, openPage, useBrowser } from './harness.mjs';

import AxeBuilder from '@axe-core/playwright';
import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();
const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];

async function violations(page) {
  const result = await new AxeBuilder({ page }).withTags(tags).analyze();
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('no violation as the page starts, nor after the program ended', async () => {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    assert.deepEqual(await violations(viewer.page), []);
    await viewer.page.getByRole('button', { name: 'Quit q' }).click();
    await viewer.page.getByText('The program ended with exit status 1.').waitFor();
    assert.deepEqual(await violations(viewer.page), []);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});
