// The frame over the page: what the GL leaves in the alpha channel under
// each blend and clear alpha, and what the browser shows of a canvas with
// an alpha channel over a white page, each against the test's own formula
// and the screen; then the drawing order's own over the page, its history's
// alpha sums adding up and its last line the screen's colour.
import { decodePng, useBrowser, withModules, withTestFaces } from './harness.mjs';
import { assertChain, parseHistory } from './history.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();
const laptop = { viewport: { width: 1280, height: 800 } };

// The GL's blend of one byte, as the GL stores it: the nearest.
const stored = (sum) => Math.round(sum);
// Alpha after `layers` fragments of alpha 128 over a clear alpha `clear`
// (bytes): the program's blend multiplies the destination's alpha by
// 1 − α and adds α × α; the separate one adds α × 1.
function alphaAfter(layers, clear, separate) {
  let a = clear;
  for (let k = 0; k < layers; ++k)
    a = stored(128 * (separate ? 255 : 128) / 255 + a * 127 / 255);
  return a;
}

// In the page: red quads of alpha 128, `layers` of them, over a clear of
// black and `clearAlpha`, by `blend`, on a context of the test's; the frame
// read back, and put into the lesson's canvas over the page on white,
// premultiplied or not, the browser compositing it.
async function overWhite(page, cases) {
  return page.evaluate(async (cases) => {
    const { picture } = await import('/web/lesson/measure.js');
    const { OverPage, overScene } = await import('/web/lesson/over.js');
    // The lesson's own look lays the canvas over its box.
    const { look } = await import('/web/lesson/look.js');
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(look);
    document.adoptedStyleSheets = [sheet];
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 8;
    const gl = canvas.getContext('webgl', { antialias: false, depth: true, alpha: false });
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 0, 0, 128]));
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    const quad = { mode: 0x0007, count: 4, vertices: new Float32Array([-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1,
                                                                       -1, 1, 0, 0, 1]),
                   matrix: new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]), texture, colour: 1,
                   alpha: 1, modes: { blend: true, depth: false, cull: false, cullFace: gl.BACK, frontFace: gl.CCW } };
    const scene = { clear: gl.COLOR_BUFFER_BIT, clearColour: [0, 0, 0, 0], viewport: [0, 0, 8, 8],
                    blend: [gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA] };
    const box = Object.assign(document.createElement('div'), { id: 'box' });
    box.style.cssText = 'position: relative; width: 64px; height: 64px; background: white';
    const above = document.createElement('span');
    box.append(above);
    document.body.style.background = 'white';
    document.body.append(box);
    const over = new OverPage(box, above);
    const out = [];
    for (const c of cases) {
      const bytes = picture(gl, overScene(scene, c), Array(c.layers).fill(quad),
                            { name: 'window', width: 8, height: 8, viewport: [0, 0, 8, 8] });
      over.show(bytes, 8, 8, { premultiplied: c.premultiplied, backdrop: 'white' });
      // The browser composites at its next frame.
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      out.push({ frame: Array.from(bytes.subarray(0, 4)), shot: await window.shoot() });
    }
    return out;
  }, cases);
}

test('the alpha each blend leaves, and what the page shows of it over white, premultiplied or straight', () =>
  withModules(shared.browser, async (page) => {
    // The screen's pixel at the box's middle, from a screenshot of it.
    await page.exposeFunction('shoot', async () => {
      const shot = decodePng(await page.locator('#box').screenshot({ scale: 'css' }));
      const i = (32 * shot.width + 32) * shot.channels;
      return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
    });
    const cases = [];
    for (const blend of ['program', 'separate'])
      for (const clearAlpha of [0, 1])
        for (const layers of [1, 2])
          for (const premultiplied of [true, false])
            cases.push({ blend, clearAlpha, layers, premultiplied });
    const got = await overWhite(page, cases);
    cases.forEach((c, k) => {
      const name = JSON.stringify(c), { frame, shot } = got[k];
      const a = alphaAfter(c.layers, c.clearAlpha * 255, c.blend === 'separate');
      assert.equal(frame[3], a, `${name}: alpha ${frame[3]}, want ${a}`);
      // The colour: red 255 × α over black, layer by layer.
      const red = c.layers === 1 ? 128 : stored(255 * 128 / 255 + 128 * 127 / 255);
      assert.deepEqual(frame.slice(0, 3), [red, 0, 0], name);
      // Over white: premultiplied, colour + 255 × (1 − alpha); straight,
      // colour × alpha + 255 × (1 − alpha); each cut to 255.
      const show = (colour) => Math.min(255, Math.round(c.premultiplied ? colour + 255 * (255 - a) / 255
        : colour * a / 255 + 255 * (255 - a) / 255));
      const want = [show(red), show(0), show(0)];
      assert.ok(shot.every((v, i) => Math.abs(v - want[i]) <= 1), `${name}: the page shows ${shot}, want ${want}`);
    });
    // The issue's numbers, as they read: one 0.5 fragment leaves 64 over 0
    // and 191 over 1; two leave 96 and 159; the separate blend 128, 192 and
    // 255; washed out, (255, 191, 191); cleared to 1, (192, 64, 64); mended,
    // (128, 0, 0).
    const at = (blend, clearAlpha, layers, premultiplied = true) => got[cases.findIndex((c) =>
      c.blend === blend && c.clearAlpha === clearAlpha && c.layers === layers && c.premultiplied === premultiplied)];
    assert.deepEqual([at('program', 0, 1), at('program', 1, 1), at('program', 0, 2), at('program', 1, 2),
                      at('separate', 0, 1), at('separate', 0, 2), at('separate', 1, 1)].map((g) => g.frame[3]),
                     [64, 191, 96, 159, 128, 192, 255]);
    for (const [g, want] of [[at('program', 0, 1), [255, 191, 191]], [at('program', 1, 1), [192, 64, 64]],
                             [at('separate', 1, 1), [128, 0, 0]]])
      assert.ok(g.shot.every((v, i) => Math.abs(v - want[i]) <= 1), `${g.shot}, want ${want}`);
  }));

// The drawing order over the page: the program's cube, its two passes'
// frame on white; a pick's history sums alpha as it sums colour and ends on
// the colour the screen shows there; mended, the frame's own colour.
test('over the page, the history\'s alpha sums add up and its last line is the screen\'s colour; the separate ' +
  'blend mends it', () => withTestFaces(shared, { device: laptop }, async (v) => {
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
  await v.page.evaluate(() => ['marks', 'differs'].forEach((id) =>
    document.getElementById(id).style.setProperty('visibility', 'hidden', 'important')));
  await v.page.keyboard.press('End');
  await v.page.getByRole('button', { name: 'Over the page' }).click();
  const words = () => v.page.locator('#order-step').textContent();
  assert.match(await words(), / Over the page, on white: at the screen's pixel \d+, \d+ the canvas keeps \d+, \d+, \d+ with alpha 96; the page, taking the colour as premultiplied, adds 62 % of white behind it, and shows \d+, \d+, \d+ where the frame is \d+, \d+, \d+\. The fix: the separate blend/);
  for (const [x, y] of [[320, 320], [470, 200], [150, 500]]) {
    const at = await v.at(x + 0.5, y + 0.5);
    await v.page.mouse.click(at.x, at.y);
    const lines = await v.page.evaluate(() => [...document.querySelectorAll('#history-list li')]
      .map((item) => item.textContent));
    // Each alpha sum from its own numbers, and the alpha after it.
    let alpha = 0, blends = 0;
    for (const line of lines) {
      const sum = line.match(/alpha (\d+) × (\d+)\/255 \+ (\d+) × (\d+)\/255 = ([\d.]+)(?:, stored as (\d+))?;/);
      if (!sum)
        continue;
      ++blends;
      const [s, sw, d, dw] = sum.slice(1, 5).map(Number);
      assert.equal(d, alpha, line);
      assert.ok(Math.abs((s * sw + d * dw) / 255 - Number(sum[5])) < 0.01, line);
      alpha = Number(sum[6] ?? sum[5]);
      assert.match(line, new RegExp(`with alpha ${alpha}\\.$`));
    }
    assert.ok(blends > 0, `pixel ${x}, ${y}: no alpha summed in ${lines.join(' / ')}`);
    // Its colour sums as every history's, once the alpha's are taken out.
    const colours = lines.filter((line) => !/^The (canvas|page)/.test(line)).map((line) => line
      .replace(/ with alpha \d+(?=[.:;])/g, '').replace(/; alpha [^;]*(?=; after it)/, ''));
    assertChain(parseHistory(colours), `pixel ${x}, ${y}`);
    const shown = lines.at(-1).match(/^The page shows (\d+), (\d+), (\d+)\.$/).slice(1).map(Number);
    const screen = await v.pixel(x, y);
    assert.ok(screen.every((c, k) => Math.abs(c - shown[k]) <= 1), `pixel ${x}, ${y}: the screen shows ${screen}, ` +
      `the history ends on ${shown}`);
  }
  await v.page.selectOption('#over-blend', 'separate');
  await v.page.selectOption('#clear-alpha', '1');
  assert.match(await words(), / Over the page, on white: at the screen's pixel \d+, \d+ the canvas keeps \d+, \d+, \d+ with alpha 255, opaque: nothing of the backdrop shows\.$/);
  // Straight, over black: the canvas's colour times its alpha.
  await v.page.selectOption('#clear-alpha', '0');
  await v.page.selectOption('#backdrop', 'black');
  await v.page.selectOption('#premultiplied', 'no');
  const straight = await words();
  assert.match(straight, /taking the colour as straight, adds \d+ % of black behind it, and shows \d+, \d+, \d+ where the frame is \d+, \d+, \d+\. An engine that shows a canvas's colour as premultiplied whatever the canvas says, as WebKit's does, shows \d+, \d+, \d+ here; the page cannot read the screen to tell which this one does\./);
  // This engine takes it as straight: the screen shows what the words say,
  // at the pixel picked last.
  const shown = straight.match(/and shows (\d+), (\d+), (\d+)/).slice(1).map(Number);
  const screen = await v.pixel(150, 500);
  assert.ok(screen.every((c, k) => Math.abs(c - shown[k]) <= 1), `the screen shows ${screen}, the words ${shown}`);
  // The page's own colour: the browser's white behind a page that sets
  // none, and here one its body sets.
  await v.page.selectOption('#backdrop', 'page');
  await v.page.selectOption('#premultiplied', 'yes');
  assert.match(await words(), /and shows \d+, \d+, \d+/);
  await v.page.evaluate(() => { document.body.style.background = 'rgb(250, 240, 200)'; });
  await v.page.selectOption('#backdrop', 'white');
  await v.page.selectOption('#backdrop', 'page');
  const onPage = await words();
  assert.match(onPage, / Over the page, on the page's own colour: .* adds \d+ % of the page's own colour behind it, and shows/);
  const shownOnPage = onPage.match(/and shows (\d+), (\d+), (\d+)/).slice(1).map(Number);
  const screenOnPage = await v.pixel(150, 500);
  assert.ok(screenOnPage.every((c, k) => Math.abs(c - shownOnPage[k]) <= 1),
            `on the page's colour the screen shows ${screenOnPage}, the words ${shownOnPage}`);
  const history = await v.page.locator('#history-list').textContent();
  assert.match(history, /The page composites it over the page's own colour \(250, 240, 200\), taking it as premultiplied/);
}));
