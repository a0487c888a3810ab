// The scenes made from a recorded cube, and the orders each method draws
// them in, without a browser: a cube recorded by hand, seen straight on
// through a matrix that keeps x and y and puts z into depth (nearer is
// larger z), so that every place and every order can be worked out here.
import { methodNames, methods, offered, registry } from '../lesson/methods.js';
import { depthOf, sceneNames, scenesOf } from '../lesson/scenes.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const GL_FRONT = 0x0404, GL_BACK = 0x0405, GL_CCW = 0x0901;
// x, y kept; depth (NDC z) = -z / 2: a point at z = 1 is nearer than one at -1.
const view = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5, 0, 0, 0, 0, 1]);
// The six faces: front (z = 1), back, left, right, top, bottom, as quads.
const corners = [
  [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]], [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]],
  [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]], [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]],
  [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]], [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]],
];
const st = [[0, 0], [1, 0], [1, 1], [0, 1]];
const faceOf = (k, cullFace) => ({
  name: k + 1, image: k + 1, mode: 0x0007, count: 4, matrix: view, eye: view,
  vertices: new Float32Array(corners[k].flatMap((p, i) => [...p, ...st[i]])),
  modes: { blend: true, depth: true, cull: true, cullFace, frontFace: GL_CCW },
});
// The program's two culled passes: the far faces (front-facing culled), then the near.
const recorded = { clearColour: [0, 0, 0, 1], viewport: [0, 0, 640, 640],
                   draws: [...[0, 1, 2, 3, 4, 5].map((k) => faceOf(k, GL_FRONT)), ...[0, 1, 2, 3, 4, 5].map((k) => faceOf(k, GL_BACK))] };
const scenes = scenesOf(recorded);
// Where a face's first corner lands, through its own matrix.
const at = (face) => {
  const m = face.matrix, v = face.vertices;
  return [0, 1, 2].map((r) => m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r]);
};
const close = (a, b) => a.every((x, k) => Math.abs(x - b[k]) < 1e-6);

test('every scene is made of the recorded cube\'s faces, placed where its objects lie', () => {
  assert.deepEqual(Object.keys(scenes), sceneNames);
  const program = scenes.program;
  assert.equal(program.faces.length, 6);
  assert.deepEqual(program.draws.map((d) => d.face), [0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5]);
  assert.equal(recorded.draws[0].face, undefined, 'the record itself is left as it was');
  assert.deepEqual(Object.fromEntries(sceneNames.map((n) => [n, [scenes[n].objects.length, scenes[n].faces.length,
    Boolean(scenes[n].nested), Boolean(scenes[n].turnDecides)]])), {
    program: [1, 6, false, false], twoCubes: [2, 12, false, true], inner: [2, 12, true, false],
    crossing: [2, 12, false, false], cycle: [3, 3, false, false],
  });
  // The right cube, half size at (0.2, -0.1, 0.9): its front face's first
  // corner (-1, -1, 1) at (-0.3, -0.6, 1.4), depth -0.7.
  const right = scenes.twoCubes.faces[scenes.twoCubes.objects[0].faces[0]];
  assert.ok(close(at(right), [0.2 - 0.5, -0.1 - 0.5, -(0.9 + 0.5) / 2]), String(at(right)));
  // Every face of a scene of several objects is blended and depth tested,
  // and knows its object.
  for (const name of sceneNames.slice(1))
    for (const [o, object] of scenes[name].objects.entries())
      for (const i of object.faces) {
        assert.equal(scenes[name].faces[i].object, o);
        assert.deepEqual([scenes[name].faces[i].modes.blend, scenes[name].faces[i].modes.depth], [true, true]);
      }
  // The inner cube, at 0.45 of the outer, turned: no corner of it outside the outer cube.
  const inner = scenes.inner.objects[1].faces.map((i) => scenes.inner.faces[i]);
  for (const face of inner)
    for (let c = 0; c < 4; ++c) {
      const m = face.matrix, v = face.vertices.subarray(c * 5, c * 5 + 3);
      const p = [0, 1].map((r) => m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r]);
      assert.ok(p.every((x) => Math.abs(x) < 1), String(p));
    }
});

test('a point\'s depth through a perspective, and the quads of the cycle alike', () => {
  // clip z = -z - 2, w = y / 2 - z.
  const m = [1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, -1, -1, 0, 0, -2, 0];
  assert.equal(depthOf(m, [0, 2, -3]), 1 / 4);
  assert.equal(depthOf(m, [5, 0, -3]), 1 / 3);
  assert.equal(depthOf(view, [0, 0, 1]), -0.5);
  // The three quads of the cycle: rectangles, each wound as the others.
  const windings = scenes.cycle.faces.map((quad) => {
    const v = quad.vertices, n = quad.count, at = (i) => [v[(i % n) * 5], v[(i % n) * 5 + 1]];
    let area = 0;
    for (let i = 0; i < n; ++i) {
      const [a, b, c] = [at(i), at(i + 1), at(i + 2)];
      area += a[0] * b[1] - b[0] * a[1];
      const dot = (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]);
      assert.ok(Math.abs(dot) < 1e-6, `a corner of a quad of the cycle is not square: ${Array.from(v)}`);
    }
    return Math.sign(area);
  });
  assert.equal(new Set(windings).size, 1, `the quads of the cycle are wound ${windings}`);
});

test('each method draws the faces in its order and modes', () => {
  // The lists of drawings made by their methods, then the GPU's two, the
  // exact result last.
  assert.equal(methodNames.at(-1), 'reference');
  assert.deepEqual(methodNames.map((name) => registry[name].kind),
    [...Array(methodNames.length - 3).fill('drawings'), 'layers', 'passes', 'exact']);
  for (const name of methodNames.slice(0, -3))
    assert.equal(registry[name].draws, methods[name]);
  // Peeling compares depths as finely as the depth buffer keeps them, and
  // says so where the engine's shaders cannot.
  assert.equal(registry.peel.lacks({ highp: true }), null);
  assert.match(registry.peel.lacks({ highp: false }), /cannot tell depths apart as finely as the depth buffer/);
  assert.ok(methodNames.every((name) => typeof registry[name].title === 'string' && registry[name].title));
  assert.deepEqual(methodNames.filter((name) => !offered(name, scenes.twoCubes)), ['nested']);
  assert.deepEqual(methodNames.filter((name) => !offered(name, scenes.inner)), []);
  const faces = (list) => list.map((d) => d.face);
  // The program's own cube as the program drew it.
  assert.equal(methods.passes(scenes.program), scenes.program.draws);
  // Two cubes in the scene's order, the right (nearer) one first, each far pass then near pass.
  const two = scenes.twoCubes, [a, b] = two.objects.map((o) => o.faces);
  const passes = methods.passes(two);
  assert.deepEqual(faces(passes), [...a, ...a, ...b, ...b]);
  assert.deepEqual(passes.map((d) => [d.modes.cull, d.modes.cullFace]),
    [...Array(6).fill([true, GL_FRONT]), ...Array(6).fill([true, GL_BACK]), ...Array(6).fill([true, GL_FRONT]),
     ...Array(6).fill([true, GL_BACK])]);
  // Sorted by their centres: the left cube, farther, first.
  assert.deepEqual(faces(methods.sortedObjects(two)), [...b, ...b, ...a, ...a]);
  // Faces far to near by their centres, one blended pass, nothing culled:
  // the back faces of the left cube first, the right cube's front face last.
  const sorted = methods.sortedFaces(two);
  assert.equal(sorted.length, 12);
  assert.deepEqual([sorted[0].face, sorted.at(-1).face], [b[1], a[0]]);
  assert.ok(sorted.every((d) => d.modes.blend && !d.modes.cull));
  // Nested only where an object lies inside another: the outer's far
  // faces, the inner's far and near, the outer's near.
  assert.deepEqual(methods.nested(two), []);
  const [outer, inner] = scenes.inner.objects.map((o) => o.faces);
  assert.deepEqual(faces(methods.nested(scenes.inner)), [...outer, ...inner, ...inner, ...outer]);
  assert.deepEqual(methods.nested(scenes.inner).map((d) => d.modes.cullFace),
    [...Array(12).fill(GL_FRONT), ...Array(12).fill(GL_BACK)]);
  // Sorted, writing no depth: the sorted order, every drawing without depth writes.
  const unwritten = methods.sortedNoDepthWrites(two);
  assert.deepEqual(faces(unwritten), faces(methods.sortedObjects(two)));
  assert.ok(unwritten.every((d) => d.modes.depthWrite === false && d.modes.depth === true && d.modes.cull));
  assert.ok(methods.sortedObjects(two).every((d) => d.modes.depthWrite === undefined));
  // The contrasts.
  const once = methods.onePass(scenes.program);
  assert.deepEqual([faces(once), once.every((d) => d.modes.blend && !d.modes.cull)], [[0, 1, 2, 3, 4, 5], true]);
  const noDepth = methods.noDepth(two);
  assert.deepEqual(faces(noDepth), faces(passes));
  assert.ok(noDepth.every((d, k) => d.modes.depth === false && d.modes.cullFace === passes[k].modes.cullFace));
  assert.ok(passes.every((d) => d.modes.depth === true), 'the two passes keep the depth test');
});
