// The exact result's sort and blend and what is wrong with a method, without
// a browser, on fragments made by hand: three pixels by two, three faces.
// The colours are worked out here from the blend's definition, the layers
// and marks from the pixels' own places.
import { blendOver } from '../lesson/blend.js';
import { clearBytes, reference, sortedAt, wrong } from '../lesson/exact.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const GL_CCW = 0x0901, GL_BACK = 0x0405;
const width = 3, height = 2;
// A face facing the eye (counter-clockwise on the screen, counter-clockwise
// front), its modes, and where it reaches: its box, a depth at each pixel
// of it (NaN for none) and a colour.
function face(box, depths, colour, blend = true) {
  const n = box.width * box.height;
  return {
    drawing: { matrix: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], count: 3,
               vertices: [-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 0, 1, 0, 0, 1],
               modes: { blend, cull: false, cullFace: GL_BACK, frontFace: GL_CCW, depth: true } },
    found: { box, depth: Float64Array.from(depths), colour: Uint8Array.from({ length: n * 4 }, (_, k) => colour[k % 4]) },
  };
}
// A reaches every pixel at 0.5; B, nearer, the bottom row's right two; C
// the top right pixel at A's depth, where the two meet.
const red = [255, 0, 0, 128], green = [0, 255, 0, 64], blue = [0, 0, 255, 255];
const faces = [
  face({ x: 0, y: 0, width: 3, height: 2 }, [0.5, 0.5, 0.5, 0.5, 0.5, 0.5], red),
  face({ x: 1, y: 0, width: 2, height: 1 }, [0.25, 0.25], green),
  face({ x: 2, y: 1, width: 1, height: 1 }, [0.5], blue),
];
const scene = { clearColour: [0, 0.2, 1, 1], faces: faces.map((f) => f.drawing) };
const found = (settled) => ({ width, height, tie: 0, faces: faces.map((f) => ({ ...f.found })), settled });
const over = (s, o) => [0, 1, 2].map((k) => Math.round((s[k] * s[3] + o[k] * (255 - s[3])) / 255));
const pixel = (picture, i) => Array.from(picture.subarray(i * 4, i * 4 + 3));

test('the clear and one blend, as the GL stores them', () => {
  assert.deepEqual(clearBytes({ clearColour: [0, 0.2, 1, 1] }), [0, 51, 255, 255]);
  assert.deepEqual(clearBytes({ clearColour: [-1, 0.5, 2, 0.5] }), [0, 128, 255, 128]);
  assert.deepEqual(blendOver([200, 100, 0, 51], [0, 50, 255], true), [40, 60, 204]);
  assert.deepEqual(blendOver([200, 100, 0, 51], [0, 50, 255], false), [200, 100, 0]);
});

test('the exact result sorts each pixel\'s fragments far to near and blends them over the clear, in layers', () => {
  const clear = [0, 51, 255];
  const r = reference(scene, found());
  assert.equal(r.layers, 2);
  // Layer 1 reaches every pixel, layer 2 the two where B lies over A; C, at
  // A's depth, does not count until the depth test says it passes.
  assert.deepEqual(r.counts, [6, 2]);
  assert.deepEqual(Array.from(r.heres), [1, 2, 2, 1, 1, 1]);
  assert.deepEqual(r.ties, [[5, 0, 2]]);
  const onA = over(red, clear), onB = over(green, onA);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map((i) => pixel(r.last, i)), [onA, onB, onB, onA, onA, onA]);
  assert.deepEqual([0, 1, 2].map((i) => pixel(r.pictures[0], i)), [onA, onA, onA]);
  assert.deepEqual(Array.from(r.last.subarray(3, 4)), [255]);
  // Asked, the depth test lets C pass over A: it counts, a layer of its own.
  const settled = reference(scene, found(new Map([['5 0 2', true]])));
  assert.deepEqual(settled.counts, [6, 3]);
  assert.deepEqual(pixel(settled.last, 5), over(blue, onA));
  assert.deepEqual(sortedAt(scene, found(), 1).map((f) => [f.face, f.depth, f.counts]), [[0, 0.5, true], [1, 0.25, true]]);
  assert.deepEqual(sortedAt(scene, found(), 5).map((f) => [f.face, f.counts]), [[0, true], [2, false]]);
  assert.deepEqual(sortedAt(scene, found(), 4).map((f) => f.colour), [red]);
  // An opaque face replaces what is under it.
  const opaque = { ...scene, faces: scene.faces.map((d, k) => (k === 1 ? { ...d, modes: { ...d.modes, blend: false } } : d)) };
  assert.deepEqual(pixel(reference(opaque, found()).last, 2), [0, 255, 0]);
  // Made again at some pixels, the rest kept.
  const again = reference(scene, found(new Map([['5 0 2', true]])), { result: reference(scene, found()), pixels: [5] });
  assert.deepEqual(again.counts, [6, 3]);
  assert.deepEqual(pixel(again.last, 5), over(blue, onA));
  assert.deepEqual(pixel(again.last, 1), onB);
});

test('what is wrong with a picture: pixels off by more than 1, order errors, marks from the top row', () => {
  const exact = reference(scene, found());
  const last = Uint8Array.from(exact.last);
  last[0 * 4] += 1;     // bottom left: off by 1, within the GL's rounding
  last[1 * 4 + 1] -= 2; // bottom middle: off by 2
  last[4 * 4 + 2] -= 7; // top middle: off by 7
  const draws = (order) => order.map((k) => ({ ...faces[k].drawing, face: k }));
  const w = wrong(found(), exact, draws([1, 0, 2]), last);
  assert.deepEqual([w.differing, w.largest], [2, 7]);
  // A after B, which is nearer, at the bottom row's right two.
  assert.deepEqual([w.orderErrors, w.late], [2, 2]);
  assert.deepEqual(Array.from(w.marks), [0, 1, 0, 0, 3, 2]);
  // Where they lie, from the top left: the top middle, at the window's edge
  // of A alone; the bottom middle, where B's edge meets it too.
  assert.deepEqual(w.lone, [{ x: 1, y: 0, edges: 1 }, { x: 1, y: 1, edges: 2 }]);
  const right = wrong(found(), exact, draws([0, 1, 2]), exact.last);
  assert.deepEqual([right.differing, right.largest, right.orderErrors, right.late, right.lone], [0, 0, 0, 0, []]);
  // A culled drawing brings no fragment late.
  const culled = draws([1, 0]).map((d) => (d.face === 0 ? { ...d, modes: { ...d.modes, cull: true, cullFace: 0x0408 } } : d));
  assert.equal(wrong(found(), exact, culled, exact.last).orderErrors, 0);
  // More than five: counted, not listed.
  const many = Uint8Array.from(exact.last).map((b, k) => (k % 4 === 0 ? b ^ 0x40 : b));
  assert.deepEqual([wrong(found(), exact, draws([0, 1]), many).differing, wrong(found(), exact, draws([0, 1]), many).lone], [6, null]);
});
