// The order-independent methods on the GPU, depth peeling and weighted
// blended transparency, held to cases worked out by hand: quads over the
// whole of a small window, each one colour at one depth and one distance
// from the eye, so that every method's picture is a closed formula; then
// weighted blending against the test's own sums of every fragment the exact
// result finds, with each weight; and what the lesson does where the engine
// lacks what a method needs.
import { touch, useBrowser, withModules, withTestFaces } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { devices } from 'playwright-core';

const shared = useBrowser();
const laptop = { viewport: { width: 1280, height: 800 } };

const withPage = (body) => withModules(shared.browser, body);

// In the page: each case's quads (near first: RGBA bytes, window depth and
// eye distance) over its clear colour, drawn by the exact result, by depth
// peeling at full depth and by weighted blending with each weight asked;
// the centre pixel of each picture, as bytes.
async function closedForms(page, cases) {
  return page.evaluate(async (cases) => {
    const { windowSpace } = await import('/web/lesson/measure.js');
    const { exactResult } = await import('/web/lesson/exact.js');
    const { depthPeel } = await import('/web/lesson/peel.js');
    const { weightedBlended } = await import('/web/lesson/weighted.js');
    const { capabilitiesOf, targetsOf } = await import('/web/lesson/capable.js');
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 8;
    const gl = canvas.getContext('webgl', { antialias: false, depth: true, alpha: false });
    // Every GL object made, by kind: a frame drawn again makes none.
    const made = {};
    for (const kind of ['Program', 'Shader', 'Texture', 'Framebuffer', 'Renderbuffer', 'Buffer']) {
      const make = gl[`create${kind}`].bind(gl);
      gl[`create${kind}`] = (...args) => {
        made[kind] = (made[kind] ?? 0) + 1;
        return make(...args);
      };
    }
    const side = 8, centre = ((side / 2) * side + side / 2) * 4;
    const pixel = (bytes) => Array.from(bytes.subarray(centre, centre + 3));
    const results = cases.map(({ quads, clear, weights }) => {
      const faces = quads.map(({ rgba, depth, distance }, i) => {
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(rgba));
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        // Window depth d is NDC z = 2d - 1 through an identity matrix; the
        // eye sees the quad `distance` in front of it.
        const z = 2 * depth - 1;
        return { mode: 0x0007, count: 4, vertices: new Float32Array([-1, -1, z, 0, 0, 1, -1, z, 1, 0, 1, 1, z, 1, 1,
                                                                     -1, 1, z, 0, 1]),
                 matrix: new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]),
                 eye: new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -distance - z, 1]),
                 texture, colour: 1, alpha: 1, name: i + 1, image: i + 1, object: i,
                 modes: { blend: true, depth: true, cull: false, cullFace: gl.BACK, frontFace: gl.CCW } };
      });
      const scene = { clear: gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT, clearColour: clear.map((c) => c / 255),
                      blend: [gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA],
                      viewport: [0, 0, side, side], draws: null, faces,
                      objects: faces.map((_, i) => ({ name: `quad ${i + 1}`, kind: 'quad', size: 1, faces: [i] })) };
      const space = windowSpace(scene);
      const { result: exact } = exactResult(gl, scene, space);
      const peeled = depthPeel(gl, scene, space, exact.layers);
      return { scene, space, exact: pixel(exact.last), layers: exact.layers, peeled: pixel(peeled.pictures.at(-1)),
               weighted: Object.fromEntries(weights.map((w) => [w, pixel(weightedBlended(gl, scene, space, w)
                 .pictures[2])])) };
    });
    // Each method drawn on the screen as it is live, once to make what it
    // needs, then again, with the first case's window drawn again too: no
    // GL object made the second time; and the live targets, of the bytes
    // their formats take.
    const { scene, space } = results[0], screen = { ...space, name: 'screen' };
    const live = () => {
      depthPeel(gl, scene, screen, 2, { read: false, screen: true });
      weightedBlended(gl, scene, screen, 'equal', { read: false, screen: true });
    };
    live();
    const before = { ...made };
    live();
    depthPeel(gl, scene, space, 2);
    weightedBlended(gl, scene, space, 'equal');
    const again = Object.keys(made).filter((kind) => made[kind] !== before[kind]);
    return { results: results.map(({ scene: _, space: __, ...r }) => r), again, format: capabilitiesOf(gl).format,
             peel: targetsOf(gl, 'screen peel'), weighted: targetsOf(gl, 'screen weighted') };
  }, cases);
}

const red = [255, 0, 0], green = [0, 255, 0], blue = [0, 0, 255];
// The cases, their colours as fractions from the formulas: the exact
// result blended far to near, and weighted blending's accumulated colour ÷
// Σα·w × (1 − Π(1 − α)) + the clear colour × Π(1 − α).
const cases = [
  { name: 'red over green at α 0.45, over blue', clear: blue, weights: ['equal', 'distance'],
    quads: [{ rgba: [...red, 115], depth: 0.25, distance: 4 }, { rgba: [...green, 115], depth: 0.5, distance: 6 }],
    exact: [0.45, 0.2475, 0.3025], equal: [0.34875, 0.34875, 0.3025], distance: [0.4829, 0.2146, 0.3025] },
  { name: 'three layers at α 0.5 over black', clear: [0, 0, 0], weights: ['equal'],
    quads: [{ rgba: [...red, 128], depth: 0.2, distance: 3 }, { rgba: [...green, 128], depth: 0.4, distance: 4 },
            { rgba: [...blue, 128], depth: 0.6, distance: 5 }],
    exact: [0.5, 0.25, 0.125], equal: [0.2917, 0.2917, 0.2917] },
  { name: 'the program\'s cube at α 128/255, a near red side over a far green one', clear: [0, 0, 0],
    weights: ['equal'],
    quads: [{ rgba: [...red, 128], depth: 0.3, distance: 3.5 }, { rgba: [...green, 128], depth: 0.7, distance: 6.5 }],
    exact: [0.502, 0.25, 0], equal: [0.376, 0.376, 0] },
];

// Each within a byte and a half of the formula's fraction (the quads' α is
// a byte, 115/255 for 0.45).
const near = (got, want) => got.every((b, k) => Math.abs(b - want[k] * 255) <= 1.5);

test('closed forms: the exact result and depth peeling blend far to near, weighted blending averages by its ' +
  'weights', () => withPage(async (page) => {
  const asked = cases.map(({ quads, clear, weights }) => ({ quads, clear, weights }));
  const { results: got, again, format, peel, weighted } = await closedForms(page, asked);
  // Drawn again, nothing is made again; the targets, 8 × 8, half floats
  // here: the peel's two layers of bytes with a depth texture each and its
  // sum, weighted blending's two, neither with a depth buffer.
  assert.deepEqual(again, []);
  assert.equal(format, 'half');
  assert.deepEqual([peel, weighted], [{ targets: 3, bytes: 64 * (2 * (4 + 4) + 8) }, { targets: 2, bytes: 64 * 2 * 8 }]);
  cases.forEach((c, k) => {
    const g = got[k];
    assert.equal(g.layers, c.quads.length, c.name);
    assert.ok(near(g.exact, c.exact), `${c.name}: the exact result ${g.exact}, want ${c.exact.map((v) => v * 255)}`);
    assert.ok(near(g.peeled, c.exact), `${c.name}: peeled ${g.peeled}, want ${c.exact.map((v) => v * 255)}`);
    for (const w of c.weights)
      assert.ok(near(g.weighted[w], c[w]), `${c.name}, ${w}: ${g.weighted[w]}, want ${c[w].map((v) => v * 255)}`);
  });
}));

// Every pixel of a scene of many fragments against the test's own sums of
// the fragments the exact result found there, each weight in turn.
test('weighted blending at every pixel of the cube inside the cube is the sums of its fragments, with each weight',
  () => withPage(async (page) => {
    const got = await page.evaluate(async () => {
      const { scenesOf, eyeZ } = await import('/web/lesson/scenes.js');
      const { windowSpace } = await import('/web/lesson/measure.js');
      const { exactResult, sortedAt } = await import('/web/lesson/exact.js');
      const { weightedBlended } = await import('/web/lesson/weighted.js');
      const { recordedCube } = await import('/web/tests/recorded-cube.js');
      const { gl, recorded } = recordedCube({ turn: [25, -40], side: 320 });
      const scene = scenesOf(recorded).inner, space = windowSpace(scene);
      const { found } = exactResult(gl, scene, space);
      const out = {};
      // The paper's weights, written here again.
      const clamp = (w) => Math.min(3e3, Math.max(1e-2, w));
      const weightOf = {
        equal: () => 1,
        distance: (a, z) => a * clamp(10 / (1e-5 + (Math.abs(z) / 5) ** 2 + (Math.abs(z) / 200) ** 6)),
        farther: (a, z) => a * clamp(10 / (1e-5 + (Math.abs(z) / 10) ** 3 + (Math.abs(z) / 200) ** 6)),
        depth: (a, z, d) => a * clamp(3e3 * (1 - d) ** 3),
      };
      // One geometry pass a target, where there are no draw buffers: the same.
      const [both, each] = [true, false].map((drawBuffers) => weightedBlended(gl, scene, space, 'distance',
                                                                                 { drawBuffers }));
      out.passes = [both.passes.geometry, each.passes.geometry,
                    both.pictures[2].every((b, k) => b === each.pictures[2][k])];
      for (const [name, weight] of Object.entries(weightOf)) {
        const picture = weightedBlended(gl, scene, space, name).pictures[2];
        let worst = 0, off = 0;
        for (let y = 0; y < space.height; ++y)
          for (let x = 0; x < space.width; ++x) {
            const i = y * space.width + x, sums = [0, 0, 0, 0];
            let revealage = 1;
            for (const f of sortedAt(scene, found, i)) {
              const a = f.colour[3] / 255, w = weight(a, eyeZ(scene.faces[f.face], space, x, y, f.depth), f.depth);
              for (let k = 0; k < 3; ++k)
                sums[k] += f.colour[k] * a * w;
              sums[3] += a * w;
              revealage *= 1 - a;
            }
            const most = Math.max(...[0, 1, 2].map((k) => Math.abs(picture[i * 4 + k] -
              (sums[3] > 0 ? sums[k] / sums[3] * (1 - revealage) : 0))));
            worst = Math.max(worst, most);
            off += most > 1.5 ? 1 : 0;
          }
        out[name] = { worst, off };
      }
      return out;
    });
    // Half floats keep 11 bits: a byte and a half at most, but at the few
    // pixels where an edge's fragment the exact result finds is not the GPU's.
    assert.deepEqual(got.passes, [1, 2, true]);
    delete got.passes;
    for (const [name, { worst, off }] of Object.entries(got))
      assert.ok(off <= 40, `${name}: ${off} pixels off by more than 1.5, by up to ${worst}`);
  }));

// What the lesson says where the engine lacks what a method needs: each
// capability withheld, as engines without it give none.
const withheld = (names) => `{
  const names = ${JSON.stringify(names)}, get = WebGLRenderingContext.prototype.getExtension;
  WebGLRenderingContext.prototype.getExtension = function(name) {
    return names.includes(name) ? null : get.call(this, name);
  };
}`;
// Fragment shaders of medium precision at most, as some phones' GPUs have.
const lowPrecision = `{
  const get = WebGLRenderingContext.prototype.getShaderPrecisionFormat;
  WebGLRenderingContext.prototype.getShaderPrecisionFormat = function(shader, type) {
    const format = get.call(this, shader, type);
    return shader === this.FRAGMENT_SHADER && type === this.HIGH_FLOAT
      ? { rangeMin: 14, rangeMax: 14, precision: 10 } : format;
  };
}`;
async function order(v) {
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
}
const words = (v) => v.page.locator('#order-step').textContent();
// The bytes of two pictures of the viewer that differ, but for the focus
// ring at its edges.
function changed(a, b) {
  const edge = Math.ceil(a.width * 8 / 640);
  let n = 0;
  for (let y = edge; y < a.height - edge; ++y)
    for (let i = (y * a.width + edge) * a.channels; i < (y * a.width + a.width - edge) * a.channels; ++i)
      n += a.data[i] !== b.data[i] ? 1 : 0;
  return n;
}

test('without high precision in fragment shaders depth peeling is disabled and says why', () =>
  withTestFaces(shared, { device: laptop, init: lowPrecision }, async (v) => {
    await order(v);
    const peel = v.page.locator('#how option[value="peel"]');
    await assert.doesNotReject(async () => {
      for (let tries = 0; !(await peel.isDisabled()); ++tries) {
        assert.ok(tries < 100, 'the trial did not disable it');
        await v.page.waitForTimeout(50);
      }
    });
    assert.equal(await peel.textContent(), 'depth peeling (not here: this engine\'s fragment shaders cannot tell ' +
      'depths apart as finely as the depth buffer)');
    await v.page.selectOption('#how', 'weighted');
    assert.match(await words(v), /^Step 1 of 3\. Weighted blended/);
  }));

test('without float targets weighted blending sums in bytes and says what is lost; without draw buffers it ' +
  'takes a pass a target, to the same picture', () => withTestFaces(shared, {
  device: laptop, init: withheld(['OES_texture_half_float', 'OES_texture_float', 'WEBGL_draw_buffers']) },
async (v) => {
  await order(v);
  await v.page.selectOption('#scene', 'inner');
  await v.page.selectOption('#how', 'weighted');
  const first = await words(v);
  assert.match(first, /one geometry pass a target, as this engine has no draw buffers/);
  assert.match(first, /This engine renders to no float target, so the targets hold bytes: a sum past 1 is cut to 1/);
}));

// Live: a GPU method chosen, a drag turns the scene as the program's own
// drag does, the view drawn by the method over each frame; once the turn
// stops the counts are this turn's, and the peel's picture is the exact
// result of the new turn (flipped to, it does not change).
test('live: a drag turns the scene under depth peeling, the counts are made again once it stops, and the picture ' +
  'is the new turn\'s exact result; the arrow keys turn it too, and a press picks', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await order(v);
    await v.page.selectOption('#scene', 'inner');
    await v.page.selectOption('#how', 'peel');
    await v.page.keyboard.press('End');
    // The view's own picture, without the marks over it.
    await v.page.evaluate(() => ['marks', 'differs'].forEach((id) =>
      document.getElementById(id).style.setProperty('visibility', 'hidden', 'important')));
    const before = await words(v), still = await v.picture();
    assert.match(before, /^Step 4 of 4\. .* 36535 window pixels got one\. .* It costs 4 passes over the scene's faces, where the program's frame takes 2, and 5 passes over the whole buffer, in 3 targets of 12\.8 MB at this 747 × 747 buffer\. Drawn live, over each frame the program draws, in \d+\.\d ms a frame, where the two culled passes take \d+\.\d ms \(each waited for\): a drag, the arrow keys, Spin or a pinch turn the scene\.$/);
    const from = await v.at(100, 300);
    await v.page.mouse.move(from.x, from.y);
    await v.page.mouse.down();
    // The view turns while the pointer moves, and the turn lasts while the
    // press is held.
    for (let i = 1; i <= 5; ++i)
      await v.page.mouse.move(from.x + 20 * i, from.y);
    const during = await v.picture();
    assert.equal(await words(v), 'Turning, live: depth peeling, 4 of 4 layers, in a cube inside the cube, drawn over ' +
      'each frame the program draws. The counts are made again once the turn stops.');
    assert.ok(changed(during, still) > 10000, 'the view did not turn during the drag');
    for (let i = 6; i <= 10; ++i)
      await v.page.mouse.move(from.x + 20 * i, from.y);
    await v.page.mouse.up();
    // A drag picks nothing.
    assert.equal(await v.page.locator('#history-list li').count(), 0);
    await v.page.locator('#order-step').getByText(/^Step 4 of 4\./).waitFor();
    const after = await words(v);
    const reached = (text) => Number(text.match(/(\d+) window pixels got one/)[1]);
    assert.notEqual(reached(after), reached(before), after);
    assert.match(after, /4 layers peel it whole\./);
    const turned = await v.picture();
    assert.ok(changed(turned, still) > 10000, 'the view did not turn');
    // The exact result of the new turn, flipped to: the same picture, but
    // where two fragments lie within a step of the depth buffer.
    await v.page.keyboard.press('e');
    const exact = await v.picture();
    let differ = 0;
    for (let i = 0; i < exact.data.length; i += exact.channels)
      differ += [0, 1, 2].some((k) => Math.abs(exact.data[i + k] - turned.data[i + k]) > 1) ? 1 : 0;
    assert.ok(differ <= 8, `${differ} pixels of the view differ from the exact result`);
    await v.page.keyboard.press('e');
    // The arrow keys on the viewer turn it as well: once it stops, the
    // counts are this turn's.
    await v.focus();
    await v.page.keyboard.press('ArrowUp');
    await v.page.waitForFunction((was) => {
      const now = document.getElementById('order-step').textContent;
      return now.startsWith('Step 4 of 4.') && now.match(/(\d+) window pixels got one/)[1] !== was;
    }, String(reached(after)));
    // A press released where it began picks the pixel under it.
    const at = await v.at(320, 320);
    await v.page.mouse.click(at.x, at.y);
    assert.match(await v.page.locator('#history-head').textContent(), /in pixel 3(19|20|21), 3(19|20|21) of the program's 640 × 640 window, through depth peeling, 4 of 4 layers, in a cube inside the cube:$/);
  }));

// On a phone a finger turns the scene live as it turns the cube, and a
// pinch zooms it; once the finger is lifted the counts are this turn's.
test('live on a phone: a finger\'s drag turns the scene under weighted blending, and a pinch zooms it', () =>
  withTestFaces(shared, { device: devices['Pixel 7'] }, async (v) => {
    await order(v);
    await v.page.selectOption('#scene', 'inner');
    await v.page.selectOption('#how', 'weighted');
    await v.page.keyboard.press('End');
    await v.page.evaluate(() => ['marks', 'differs'].forEach((id) =>
      document.getElementById(id).style.setProperty('visibility', 'hidden', 'important')));
    const before = await words(v), still = await v.picture();
    const from = await v.at(200, 320);
    await touch(v.page, 'touchStart', [from]);
    for (let i = 1; i <= 8; ++i)
      await touch(v.page, 'touchMove', [{ x: from.x + 6 * i, y: from.y }]);
    assert.match(await words(v), /^Turning, live: weighted blended, equal weights, in a cube inside the cube/);
    await touch(v.page, 'touchEnd', []);
    await v.page.locator('#order-step').getByText(/^Step 3 of 3\./).waitFor();
    assert.notEqual(await words(v), before);
    const turned = await v.picture();
    assert.ok(changed(turned, still) > 10000, 'the finger did not turn the view');
    // Two fingers apart: the program zooms, and the method draws it.
    const [a, b] = [await v.at(280, 320), await v.at(360, 320)];
    await touch(v.page, 'touchStart', [a, b]);
    for (let i = 1; i <= 8; ++i)
      await touch(v.page, 'touchMove', [{ x: a.x - 4 * i, y: a.y }, { x: b.x + 4 * i, y: b.y }]);
    await touch(v.page, 'touchEnd', []);
    await v.page.locator('#order-step').getByText(/^Step 3 of 3\./).waitFor();
    assert.ok(changed(await v.picture(), turned) > 10000, 'the pinch did not zoom the view');
  }));

// With transparency off the program's faces are opaque: the peel's first
// layer is the picture, and it is the exact result.
test('with transparency off depth peeling is the exact result, its faces opaque', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await v.page.keyboard.press('t');
    await order(v);
    await v.page.selectOption('#how', 'peel');
    await v.page.keyboard.press('End');
    assert.match(await words(v), / No pixel of the window differs from the exact result by more than 1\. It costs/);
  }));

// Where half floats are withheld, whole floats are tried and taken: each
// needs its extensions, and a context that lacks one takes bytes.
test('without half floats the targets are whole floats, and without their blending, bytes', () =>
  withPage(async (page) => {
    const got = await page.evaluate(async () => {
      const { capabilitiesOf } = await import('/web/lesson/capable.js');
      const formatWithout = (names) => {
        const gl = document.createElement('canvas').getContext('webgl');
        const get = gl.getExtension.bind(gl);
        gl.getExtension = (name) => (names.includes(name) ? null : get(name));
        return capabilitiesOf(gl).format;
      };
      return [[], ['OES_texture_half_float'], ['OES_texture_half_float', 'EXT_float_blend'],
              ['OES_texture_half_float', 'WEBGL_color_buffer_float'], ['EXT_color_buffer_half_float', 'OES_texture_float']]
        .map(formatWithout);
    });
    assert.deepEqual(got, ['half', 'float', 'bytes', 'bytes', 'bytes']);
  }));
