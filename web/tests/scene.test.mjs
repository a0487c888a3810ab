// The lesson's measuring on a scene made by hand, not by the program: the
// lesson's own modules, as they are in web/lesson/, on a WebGL context of the
// test's, with quads whose pixels are known from their corners.
import { useBrowser, withModules } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();

// In the page: a 64 × 64 window, cleared to black, and three quads in
// normalized device coordinates (the matrix is the identity), each in one
// colour of a texture of one texel:
// 0. near (z 0), blended, blue at alpha 128: columns and rows 16 to 47;
// 1. far (z 0.5), opaque red: columns 0 to 31, every row, drawn after the
//    near one, so that the depth test turns it away where they overlap;
// 2. wound clockwise with back faces culled: columns 48 to 63, rows 0 to 15.
// Then what the lesson measures of it, in the window and at two pixels.
async function measured(page) {
  return page.evaluate(async () => {
    const { measure, pixelHistory, windowSpace } = await import('/web/lesson/measure.js');
    const { describe } = await import('/web/lesson/describe.js');
    const { methods } = await import('/web/lesson/methods.js');
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    document.body.append(canvas);
    const gl = canvas.getContext('webgl', { antialias: false, depth: true, alpha: false });
    gl.viewport(0, 0, 64, 64);
    const texel = (rgba) => {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(rgba));
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      return t;
    };
    const quad = (x0, y0, x1, y1, z, clockwise) => {
      const corners = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
      if (clockwise)
        corners.reverse();
      return new Float32Array(corners.flatMap(([x, y]) => [x, y, z, 0.5, 0.5]));
    };
    const modes = { blend: false, depth: true, cull: false, cullFace: gl.BACK, frontFace: gl.CCW };
    const drawing = (vertices, rgba, changed) => ({
      mode: 0x0007, count: 4, vertices, matrix: new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]),
      texture: texel(rgba), colour: 1, alpha: 1, name: 0, image: 0, modes: { ...modes, ...changed },
    });
    const scene = {
      clear: gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT,
      clearColour: [0, 0, 0, 1],
      blend: [gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA],
      viewport: [0, 0, 64, 64],
      draws: [
        drawing(quad(-0.5, -0.5, 0.5, 0.5, 0, false), [0, 0, 255, 128], { blend: true }),
        drawing(quad(-1, -1, 0, 1, 0.5, false), [255, 0, 0, 255], {}),
        drawing(quad(0.5, 0.5, 1, 1, 0, true), [0, 255, 0, 255], { cull: true }),
      ],
    };
    const draws = methods.passes(scene);
    const counts = measure(gl, scene, draws, windowSpace(scene));
    const steps = describe(scene, draws, counts.steps);
    // From the top left: in the overlap, and in the far quad alone.
    const overlap = pixelHistory(gl, scene, draws, 20, 30);
    const farOnly = pixelHistory(gl, scene, draws, 4, 60);
    const noDepth = measure(gl, scene, methods.noDepth(scene), windowSpace(scene));
    return {
      counts: counts.steps, steps: steps.map((s) => ({ pass: s.pass, passes: s.passes, culled: s.culled,
                                                     culls: s.culls, nearer: s.nearer })),
      overlap, farOnly, noDepth: noDepth.steps.map((s) => s.passed), outside: pixelHistory(gl, scene, draws, 64, 0),
    };
  });
}

test('a scene made by hand, two quads and a culled one, is measured as the program\'s frame is', () =>
  withModules(shared.browser, async (page) => {
    const m = await measured(page);
    // Pixels from the corners: the near quad 32 × 32, the far 32 × 64 of
    // which its 16 × 32 under the near one are turned away, the culled one
    // 16 × 16 covered and none kept.
    assert.deepEqual(m.counts.map(({ covered, kept, passed, changed }) => [covered, kept, passed, changed]),
                     [[1024, 1024, 1024, 1024], [2048, 2048, 1536, 1536], [256, 0, 0, 0]]);
    assert.deepEqual(m.counts.map((c) => c.nearer), [{}, { 0: 512 }, {}]);
    assert.deepEqual(m.steps.map((s) => [s.pass, s.passes, s.culls, s.culled]),
                     [[1, 2, null, false], [1, 2, null, false], [2, 2, 'back-facing', true]]);
    assert.deepEqual(m.steps[1].nearer.map((n) => n.step), [1]);
    // Without the depth test the far quad passes everywhere it is kept.
    assert.deepEqual(m.noDepth, [1024, 2048, 0]);
    // In the overlap: blue at 128/255 over black, 255 × 128/255 = 128; then
    // the far quad, turned away by the near one, step 0.
    const o = m.overlap;
    assert.deepEqual([o.width, o.height, o.cleared], [64, 64, [0, 0, 0, 255]]);
    assert.deepEqual(o.steps.map((s) => [s.covered, s.kept, s.passed, s.nearer]),
                     [[true, true, true, []], [true, true, false, [0]], [false, false, false, []]]);
    assert.deepEqual(o.steps[0].source, [0, 0, 255, 128]);
    assert.deepEqual(o.steps[0].after.slice(0, 3), [0, 0, 128]);
    assert.deepEqual(o.frame.slice(0, 3), [0, 0, 128]);
    assert.deepEqual(m.farOnly.steps.map((s) => s.passed), [false, true, false]);
    assert.deepEqual(m.farOnly.frame.slice(0, 3), [255, 0, 0]);
    assert.equal(m.outside, null);
  }));
