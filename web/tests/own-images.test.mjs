// A person's own images through the page's file chooser and by a drop: face
// TGAs used by name, a refused one reported by the viewer's own lines while
// the rest still show, a hostile header that must not make the page claim its
// memory, and pictures made faces as make-faces.sh makes them.
import { assertClean, encodePng, openPage, useBrowser } from './harness.mjs';

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

const cx = 320, cy = 320;
const shared = useBrowser();

const named = (name, file, buffer = fs.readFileSync(file)) => ({ name, mimeType: 'application/octet-stream', buffer });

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
    assert.equal(await viewer.stdout(), shared.files.expect.refusedLine + shared.files.expect.help);
    assert.match(await viewer.stderr(), /^face3\.tga: run-length encoded \(image type 10\).*-compress None.*\n$/);
    // The list names the refused face with what the viewer said; the others
    // it used as they are.
    const items = await viewer.page.locator('#chosen li').allTextContents();
    assert.equal(items[2], 'face3.tga: refused by the viewer: ' + (await viewer.stderr()).slice('face3.tga: '.length, -1));
    assert.equal(items[1], 'face2.tga: used as it is');
    // And beside the viewer, in one line: which face, and where its reason is.
    assert.equal(await viewer.page.locator('#side #refused').textContent(),
      'The viewer could not load face3.tga: why is under Standard error, below.');
    // The standard error box is marked only while it holds something.
    const mark = () => viewer.page.evaluate(() => getComputedStyle(document.getElementById('stderr')).borderLeftWidth);
    assert.equal(await mark(), '4px');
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
    const bytes = await viewer.memoryBytes();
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

// A 128 x 64 picture: four quadrants in its middle square, red, green over
// blue, white, between yellow side strips that a face must crop, not squash.
const quadrants = encodePng(128, 64, (x, y) => x < 32 || x >= 96 ? [250, 250, 0, 255]
  : y < 32 ? (x < 64 ? [250, 0, 0, 255] : [0, 250, 0, 255])
  : (x < 64 ? [0, 0, 250, 255] : [250, 250, 250, 255]));
const solid = (rgba) => encodePng(8, 8, () => rgba);
const png = (name, buffer) => ({ name, mimeType: 'image/png', buffer });

// The page with these files chosen, its list, and the program started on them.
async function withChosen(files, body) {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.choose(files);
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.focus();
    await body(viewer, shared.files.expect, await viewer.page.locator('#chosen li').allTextContents());
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
}

test('a PNG becomes an upright face at 0.6 of its opacity, its middle square cropped', () =>
  withChosen([...shared.files.faces.slice(1).map((f) => named(path.basename(f), f)), png('quadrants.png', quadrants)], async (v, e, chosen) => {
    assert.deepEqual(chosen.slice(5), ['quadrants.png: a picture, made face1.tga']);
    assert.equal(await v.stderr(), '');
    // With the winding switched only the front face is drawn, over black:
    // each quadrant's colour times 0.6. The points lie where a squashed
    // picture would show its yellow strips.
    await v.page.keyboard.press('f');
    await v.shows(170, 170, [150, 0, 0], e.tolerance);
    await v.shows(470, 170, [0, 150, 0], e.tolerance);
    await v.shows(170, 470, [0, 0, 150], e.tolerance);
    await v.shows(470, 470, [150, 150, 150], e.tolerance);
  }));

test('pictures fill the faces no chosen TGA names, in turn; the list says which became which', () =>
  withChosen([png('blue.png', solid([0, 0, 250, 255])), named('face1.tga', shared.files.faces[0]),
    png('grey.png', solid([100, 100, 100, 255]))], async (v, e, chosen) => {
    assert.deepEqual(chosen, [
      'blue.png: a picture, made face2.tga, face4.tga and face6.tga',
      'face1.tga: used as it is',
      'grey.png: a picture, made face3.tga and face5.tga',
    ]);
    // The red test face over the blue picture on the back: the back's 250 x
    // 0.6 = 150 of blue, then red at alpha 128 over it, 128 of red and
    // 150 x (1 - 128/255) = 75 of blue.
    await v.shows(320, 320, [128, 0, 75], e.tolerance);
  }));

// A 4 x 4 TGA of one pixel value: image type 3 (grey) or 2 (true colour).
function tga(name, type, depth, pixel) {
  const header = [0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, depth, 0];
  return named(name, null, Buffer.from([...header, ...Array(16).fill(pixel).flat()]));
}

test('an 8-bit face brings only its alpha, a 24-bit face its colour and no alpha', () =>
  withChosen([tga('face1.tga', 3, 8, [128]), tga('face2.tga', 2, 24, [250, 0, 0]),
    ...shared.files.faces.slice(2).map((f) => named(path.basename(f), f))], async (v, e) => {
    assert.equal(await v.stderr(), '');
    // The back face opaque blue (stored blue, green, red), then the front's
    // alpha of 128 in the white current colour over it: 128 of white on
    // every channel, and 250 x (1 - 128/255) = 125 more of blue.
    await v.shows(320, 320, [128, 128, 253], e.tolerance);
  }));

test('a picture dropped on the page becomes every face', async () => {
  const viewer = await openPage(shared.browser, shared.server.origin);
  try {
    await viewer.waitForHelp(shared.files.expect.help);
    const bytes = [...solid([0, 0, 250, 255])];
    const drop = await viewer.page.evaluateHandle((b) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(b)], 'dropped.png', { type: 'image/png' }));
      return data;
    }, bytes);
    await viewer.page.dispatchEvent('body', 'drop', { dataTransfer: drop });
    await viewer.page.waitForFunction(() => document.querySelectorAll('#chosen li').length === 1);
    assert.equal(await viewer.page.locator('#chosen').textContent(),
      'dropped.png: a picture, made face1.tga, face2.tga, face3.tga, face4.tga, face5.tga and face6.tga');
    await viewer.waitForHelp(shared.files.expect.help);
    await viewer.focus();
    await viewer.page.keyboard.press('f');
    await viewer.shows(320, 320, [0, 0, 150], shared.files.expect.tolerance);
    assertClean(viewer);
  } finally {
    await viewer.close();
  }
});
