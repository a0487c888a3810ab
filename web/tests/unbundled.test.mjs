// The page built where no bundler is installed: its modules served as they
// are, each at its place under the site, and the page the same, the drawing
// order too. Written here by the page's own build script, without a bundler,
// beside the program and faces of the built site.
import { facts, openPage, serve, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const shared = useBrowser();
const project = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const built = process.env.ORVALIS_WEB_SITE;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'orvalis-unbundled-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The program as built, the faces unpacked from the site's, and the page
// written around them.
function writeSite() {
  const site = path.join(scratch, 'site'), faces = path.join(scratch, 'faces');
  fs.mkdirSync(site);
  fs.mkdirSync(faces);
  for (const name of ['orvalis-demo.js', 'orvalis-demo.wasm'])
    fs.copyFileSync(path.join(built, name), path.join(site, name));
  for (const name of facts.faceFiles)
    fs.writeFileSync(path.join(faces, name), zlib.gunzipSync(fs.readFileSync(path.join(built, 'faces', `${name}.gz`))));
  execFileSync('python3', [path.join(project, 'web', 'make_page.py'), path.join(project, 'web'), site, faces,
    path.join(project, 'README.md'), process.env.ORVALIS_FACTS, path.join(project, 'tools', 'picture-face.env')]);
  return site;
}

test('without a bundler the modules are served as they are, and the page and its drawing order work the same',
     async () => {
  const site = writeSite();
  assert.ok(fs.existsSync(path.join(site, 'lesson', 'order.js')));
  assert.ok(!fs.existsSync(path.join(site, 'chunks')));
  const server = await serve({ extra: { '/plain/': site } });
  const viewer = await openPage(shared.browser, server.origin, { url: `${server.origin}/plain/`,
                                                                 device: { viewport: { width: 1280, height: 800 } } });
  try {
    await viewer.waitForHelp(facts.helpText);
    await viewer.page.getByRole('button', { name: 'Drawing order' }).click();
    await viewer.page.locator('#order-step').getByText(/^Step 1 of 12\. Pass 1 of 2, /).waitFor();
    await viewer.page.getByRole('button', { name: 'Pause', exact: true }).click();
    const box = await viewer.page.locator('#viewer').boundingBox();
    await viewer.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await viewer.page.locator('#history-list li').last().getByText(/^Read back from the frame: \d+, \d+, \d+\.$/)
      .waitFor();
    // Every module came from its own place, with its content's hash.
    const modules = await viewer.page.evaluate(() => performance.getEntriesByType('resource')
      .map((r) => new URL(r.name)).filter((u) => /\/(lesson|page)\/|\/text\.js$/.test(u.pathname))
      .map((u) => u.pathname + u.search));
    for (const name of ['/plain/lesson/order.js', '/plain/lesson/measure.js', '/plain/page/surface.js', '/plain/text.js'])
      assert.ok(modules.some((m) => m.startsWith(`${name}?v=`)), `${name} in ${modules.join(' ')}`);
    assert.deepEqual(viewer.problems, []);
  } finally {
    await viewer.close();
    server.close();
  }
});
