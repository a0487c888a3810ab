// A person's own images through the page's file chooser: used by name, a
// refused one reported by the viewer's own lines while the rest still show,
// and a hostile header that must not make the page claim its memory.
import { assertClean, openPage, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

const cx = 320, cy = 320;
const shared = useBrowser();

const named = (name, file) => ({ name, mimeType: 'application/octet-stream', buffer: fs.readFileSync(file) });

// The test faces with face `number` taken from `folder` of the fixtures.
function facesWith(number, folder) {
  return shared.files.faces.map((f, i) =>
    named(path.basename(f), i + 1 === number ? path.join(shared.files.dir, folder, path.basename(f)) : f));
}

test('a refused image gives its message and reason, the others still show', async () => {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.choose([...facesWith(3, 'refused'),
      named('Face1.TGA', shared.files.faces[0]),
      { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not an image') }]);
    await viewer.waitForHelp(shared.files.expect.help);
    const chosen = await viewer.page.locator('#chosen').textContent();
    assert.match(chosen, /Face1\.TGA: not used; .*names are case-sensitive/);
    assert.match(chosen, /notes\.txt: not used/);
    assert.match(chosen, /face3\.tga: used/);
    assert.equal(await viewer.stdout(), shared.files.expect.refusedLine + shared.files.expect.help);
    assert.match(await viewer.stderr(), /^face3\.tga: run-length encoded \(image type 10\).*-compress None.*\n$/);
    await viewer.shows(cx, cy, shared.files.expect.twoPasses, shared.files.expect.tolerance);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});

test('a 65535 x 65535 header on a 20-byte file is refused without the memory it claims', async () => {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.choose(facesWith(1, 'hostile'));
    await viewer.waitForHelp(shared.files.expect.help);
    assert.equal(await viewer.stdout(), shared.files.expect.hostileLine + shared.files.expect.help);
    assert.match(await viewer.stderr(), /^face1\.tga: is 20 bytes long, but its header promises 17179344918 /);
    const bytes = await viewer.run().evaluate(() => window.orvalisMemoryBytes());
    assert.ok(bytes <= 32 * 1024 * 1024, `the program holds ${bytes} bytes`);
    // The untextured front face is opaque white; the program still answers.
    await viewer.shows(cx, cy, [255, 255, 255], shared.files.expect.tolerance);
    await viewer.focus();
    await viewer.page.keyboard.press('t');
    await viewer.page.keyboard.press('p');
    await viewer.shows(cx + 200, cy, shared.files.expect.black, 0);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});
