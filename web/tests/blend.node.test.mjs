// The blend as the lesson works it out, without a browser: the weight of
// every blend factor the GL has, the byte the GL stores, and the exact
// result and a pixel's history blending by the factors the scene was drawn
// with, not by the program's alone.
import { blendOver, blendSums, blender, overBackground, overFactors, underBlend, weightedBlend, weights } from '../lesson/blend.js';
import { reference } from '../lesson/exact.js';
import { historyLines } from '../lesson/words.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const ZERO = 0, ONE = 1, SRC_COLOR = 0x0300, ONE_MINUS_SRC_COLOR = 0x0301, SRC_ALPHA = 0x0302;
const ONE_MINUS_SRC_ALPHA = 0x0303, DST_ALPHA = 0x0304, ONE_MINUS_DST_ALPHA = 0x0305, DST_COLOR = 0x0306;
const ONE_MINUS_DST_COLOR = 0x0307, SRC_ALPHA_SATURATE = 0x0308;

test('each blend factor weighs its channel as the GL defines it, and the GL\'s byte is the nearest, at most 255', () => {
  const s = [200, 100, 50, 64], d = [10, 20, 30, 192];
  // [factor, source weights (red, green, blue) as the source factor]
  const cases = [
    [ZERO, [0, 0, 0]], [ONE, [255, 255, 255]], [SRC_COLOR, [200, 100, 50]], [ONE_MINUS_SRC_COLOR, [55, 155, 205]],
    [SRC_ALPHA, [64, 64, 64]], [ONE_MINUS_SRC_ALPHA, [191, 191, 191]], [DST_ALPHA, [192, 192, 192]],
    [ONE_MINUS_DST_ALPHA, [63, 63, 63]], [DST_COLOR, [10, 20, 30]], [ONE_MINUS_DST_COLOR, [245, 235, 225]],
    [SRC_ALPHA_SATURATE, [63, 63, 63]],
  ];
  for (const [factor, weights] of cases) {
    const sums = blendSums(s, d, [factor, ZERO, ONE, ZERO]).slice(0, 3);
    assert.deepEqual(sums.map((x) => x.sourceWeight), weights, `factor 0x${factor.toString(16)}`);
    assert.deepEqual(sums.map((x) => x.numerator), weights.map((w, k) => s[k] * w));
    // The same factor for the destination weighs the destination's channel.
    const back = blendSums(s, d, [ZERO, factor, ONE, ZERO]).slice(0, 3);
    assert.deepEqual(back.map((x) => x.numerator), weights.map((w, k) => d[k] * w));
  }
  // Alpha by the alpha's factors: [factor, the alpha's weight].
  const alphas = [[SRC_ALPHA, 64], [ONE_MINUS_SRC_ALPHA, 191], [DST_ALPHA, 192], [ONE_MINUS_DST_ALPHA, 63],
                  [SRC_COLOR, 64], [DST_COLOR, 192], [SRC_ALPHA_SATURATE, 255], [ONE, 255], [ZERO, 0]];
  for (const [factor, w] of alphas) {
    const alpha = blendSums(s, d, [ONE, ONE, factor, ONE_MINUS_SRC_ALPHA])[3];
    assert.deepEqual([alpha.sourceWeight, alpha.overWeight, alpha.numerator], [w, 191, 64 * w + 192 * 191],
      `alpha factor 0x${factor.toString(16)}`);
  }
  // An RGB destination is opaque.
  assert.deepEqual(blendSums(s, [10, 20, 30], [DST_ALPHA, ZERO, DST_ALPHA, ZERO]).map((x) => x.sourceWeight),
    [255, 255, 255, 255]);
  assert.throws(() => blendSums(s, d, [0x8001, ZERO, ONE, ZERO]), /0x8001/);
  // The program's blend, and an additive one, which saturates.
  assert.deepEqual(blendOver([40, 200, 60, 80], [255, 255, 255], true), [188, 238, 194]);
  assert.deepEqual(blendOver([40, 200, 60, 80], [255, 255, 255], true, [ONE, ONE, ONE, ONE]), [255, 255, 255]);
  assert.deepEqual(blendOver([40, 200, 60, 80], [10, 20, 30], true, [ONE, ONE, ONE, ONE]), [50, 220, 90]);
  assert.deepEqual(blendOver([40, 200, 60, 80], [10, 20, 30], false, [ONE, ONE, ONE, ONE]), [40, 200, 60]);
  // The loop's blender gives the same bytes as the sums, by any factors.
  for (const factors of [overFactors, [ONE, ONE, ONE, ONE], [DST_COLOR, ZERO, ONE, ZERO], [SRC_ALPHA, ONE, ONE, ONE],
                         [ONE, ONE_MINUS_SRC_ALPHA, ONE, ONE], [ONE_MINUS_DST_ALPHA, DST_ALPHA, ONE, ONE]]) {
    const mix = blender(factors), out = [0, 0, 0];
    for (const [src, over] of [[[40, 200, 60, 80], [255, 255, 255]], [[255, 0, 0, 128], [0, 0, 255]], [[3, 7, 11, 0], [9, 9, 9]]])
      assert.deepEqual(mix(Uint8Array.from(src), 0, ...over, out).slice(), blendOver(src, over, true, factors), String(factors));
  }
});

test('the exact result and a pixel\'s history blend by the scene\'s own factors', () => {
  const quad = { matrix: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], count: 3,
                 vertices: [-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 0, 1, 0, 0, 1],
                 modes: { blend: true, cull: false, cullFace: 0x0405, frontFace: 0x0901, depth: true } };
  const found = { width: 1, height: 1, tie: 0, faces: [
    { box: { x: 0, y: 0, width: 1, height: 1 }, depth: Float64Array.of(0.6), colour: Uint8Array.of(100, 0, 0, 128) },
    { box: { x: 0, y: 0, width: 1, height: 1 }, depth: Float64Array.of(0.3), colour: Uint8Array.of(0, 100, 0, 128) },
  ] };
  const scene = (blend) => ({ clearColour: [0, 0, 0.2, 1], blend, faces: [quad, quad] });
  const last = (blend) => Array.from(reference(scene(blend), found).last.subarray(0, 3));
  // Added: 0 + 100, 0 + 100, 51 + 0.
  assert.deepEqual(last([ONE, ONE, ONE, ONE]), [100, 100, 51]);
  // Over: 100 × 128/255 = 50.2 over the clear's blue, then the green over it.
  const first = [50, 0, Math.round(51 * 127 / 255)];
  assert.deepEqual(last(overFactors), [Math.round(first[0] * 127 / 255), 50, Math.round(first[2] * 127 / 255)]);
  const lines = historyLines({ cleared: [0, 0, 51], frame: [100, 100, 51], tie: 0, blend: [ONE, ONE, ONE, ONE],
    steps: [{ covered: true, kept: true, passed: true, source: [200, 0, 0, 128], after: [200, 0, 51], depth: null },
            { covered: true, kept: true, passed: true, source: [100, 0, 0, 128], after: [255, 0, 51], depth: null }] },
  [{ image: 1, near: false, blend: true }, { image: 2, near: true, blend: true }]);
  assert.equal(lines[1][1], 'Step 1, image 1 (a far side): source 200, 0, 0 with alpha 128/255, over 0, 0, 51: ' +
    '200 × 255/255 + 0 × 255/255 = 200; 0 × 255/255 + 0 × 255/255 = 0; 0 × 255/255 + 51 × 255/255 = 51; after it, ' +
    '200, 0, 51.');
  assert.match(lines[2][1], /: 100 × 255\/255 \+ 200 × 255\/255 = 300, which the GL stored as 255; /);
});

// Closed-form cases, from the definitions: the exact result far to near, and
// weighted blending with equal weights and with the distance weight.
const overExactly = (layers, background) => layers.reduceRight((c, [r, g, b, a]) =>
  [r * a + c[0] * (1 - a), g * a + c[1] * (1 - a), b * a + c[2] * (1 - a)], background);
const near = (got, want, places) => got.length === want.length &&
  got.every((c, k) => Math.abs(c - want[k]) < 0.5 * 10 ** -places);

test('under-blending front to back gives the exact result; weighted blending gives its own, said by its weights', () => {
  const red = [1, 0, 0, 0.45], green = [0, 1, 0, 0.45], blue = [0, 0, 1], black = [0, 0, 0];
  const a = 128 / 255;
  const cases = [
    // [layers near to far, background, exact, equal weights]
    ['red over green at α 0.45, over blue', [red, green], blue, [0.45, 0.2475, 0.3025], [0.34875, 0.34875, 0.3025], 5],
    ['three layers at α 0.5 over black', [[1, 0, 0, 0.5], [0, 1, 0, 0.5], [0, 0, 1, 0.5]], black, [0.5, 0.25, 0.125],
      [0.2917, 0.2917, 0.2917], 4],
    ['the program\'s cube at α 128/255', [[1, 0, 0, a], [0, 1, 0, a]], black, [0.502, 0.25, 0], [0.376, 0.376, 0], 3],
  ];
  for (const [name, layers, background, exact, equal, places] of cases) {
    assert.ok(near(overExactly(layers, background), exact, places), `${name}: the definition itself`);
    const peeled = overBackground(layers.reduce(underBlend, [0, 0, 0, 1]), background);
    assert.ok(near(peeled, exact, places), `${name}: under-blended ${peeled}`);
    const fragments = layers.map((colour, k) => ({ colour, z: 4 + k, depth: 0.5 }));
    // In any order: the method has none.
    for (const order of [fragments, [...fragments].reverse()]) {
      const { colour, revealage } = weightedBlend(order, background);
      assert.ok(near(colour, equal, places), `${name}: equal weights ${colour}`);
      assert.ok(Math.abs(revealage - layers.reduce((t, l) => t * (1 - l[3]), 1)) < 1e-12);
    }
  }
  // The distance weight, red at 4 and green at 6.
  const { colour, accumulated } = weightedBlend([{ colour: red, z: 4 }, { colour: green, z: 6 }], blue, weights.distance);
  assert.ok(near(colour, [0.4829, 0.2146, 0.3025], 4), String(colour));
  // Alpha times weight, summed: each weight α × 10 / (10⁻⁵ + (z / 5)² + (z / 200)⁶).
  const w = (z) => 0.45 * 10 / (1e-5 + (z / 5) ** 2 + (z / 200) ** 6);
  assert.ok(Math.abs(accumulated[3] - 0.45 * (w(4) + w(6))) < 1e-9);
  // The weights' bounds, and the window depth's.
  assert.equal(weights.distance.of(1, 0), 3000);
  assert.equal(weights.distance.of(1, 1e6), 0.01);
  assert.equal(weights.depth.of(0.5, 1, 0), 1500);
  assert.equal(weights.depth.of(1, 1, 0.5), 375);
  assert.equal(weights.depth.of(1, 1, 0.99), 0.01);
  assert.ok(Math.abs(weights.farther.of(1, 10) - 10 / (1e-5 + 1 + (10 / 200) ** 6)) < 1e-9);
  assert.ok(Object.values(weights).every((w) => w.formula.startsWith('w = ')));
});
