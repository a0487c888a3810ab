// The lesson's scenes of several objects, its methods and its exact result,
// held to a picture the test makes itself from GL's definitions: the
// lesson's own modules, as they are in web/lesson/, draw a cube recorded by
// hand (the viewer's corners and matrices, each face one translucent colour)
// on a context of the test's; here each face is rasterized again (its two
// triangles, pixel centres inside, depth interpolated on the screen), the
// fragments sorted at each pixel and blended far to near, and each method's
// drawings put through culling, the depth test and the blend in their order.
import { useBrowser, withModules } from './harness.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const shared = useBrowser();
const side = 640;

// In the page: the viewer's cube turned by `turn` (degrees about x, then y),
// in perspective or orthographic, recorded as the program draws it with
// transparency on; the lesson's scenes made from it, and for each asked
// method of each scene the counts of what is wrong with it, with the faces
// and drawings the test needs to draw it again.
async function lessonCounts(page, { turn, orthographic = false, asked, withoutDepthTextures = false }) {
  return page.evaluate(async ({ turn, orthographic, asked, side, withoutDepthTextures }) => {
    // An engine without depth textures, as WebKit's WebGL 1 is.
    if (withoutDepthTextures) {
      const get = WebGLRenderingContext.prototype.getExtension;
      WebGLRenderingContext.prototype.getExtension = function(name) {
        return name === 'WEBGL_depth_texture' ? null : get.call(this, name);
      };
    }
    const { scenesOf } = await import('/web/lesson/scenes.js');
    const { methods } = await import('/web/lesson/methods.js');
    const { measure, windowSpace } = await import('/web/lesson/measure.js');
    const { exactResult, wrong } = await import('/web/lesson/exact.js');
    const { Memory } = await import('/web/lesson/memory.js');
    const { recordedCube } = await import('/web/tests/recorded-cube.js');
    const { gl, recorded, colours } = recordedCube({ turn, orthographic, side });
    const scenes = scenesOf(recorded);
    // Besides the lesson's methods: the objects the other way round, and
    // any order of the faces given, in one blended pass, nothing culled.
    const listOf = (scene, how) => {
      if (how === 'reversed')
        return methods.passes({ ...scene, objects: [...scene.objects].reverse() });
      // The nested order of a scene that lists its inner object first.
      if (how === 'nestedReversed')
        return methods.nested({ ...scene, objects: [...scene.objects].reverse() });
      if (Array.isArray(how))
        return how.map((i) => ({ ...scene.faces[i], face: i, modes: { ...scene.faces[i].modes, cull: false } }));
      return methods[how](scene);
    };
    // Each scene's exact result made in the memory of the one before, as
    // the lesson makes them.
    const out = {}, memory = new Memory();
    for (const [name, hows] of Object.entries(asked)) {
      const scene = scenes[name], space = windowSpace(scene);
      const { found, result: exact } = exactResult(gl, scene, space, memory);
      const colourOf = (f) => colours[f.image - 1];
      out[name] = {
        layers: exact.counts,
        faces: scene.faces.map((f) => ({ corners: Array.from(f.vertices).filter((_, k) => k % 5 < 3),
                                         matrix: Array.from(f.matrix), colour: colourOf(f) })),
        methods: hows.map((how) => {
          const draws = listOf(scene, how);
          const counts = measure(gl, scene, draws, space);
          const { differing, orderErrors } = wrong(found, exact, draws, counts.last);
          // The pixels the depth test turned away, over every drawing.
          const rejected = counts.steps.reduce((sum, step) => sum + step.kept - step.passed, 0);
          return { how, differing, orderErrors, rejected,
                   draws: draws.map((d) => ({ face: d.face, ...d.modes })) };
        }),
      };
    }
    return out;
  }, { turn, orthographic, asked, side, withoutDepthTextures });
}

// Each face on the window: its corners in window pixels (y up) and window
// depth (0 to 1), and whether it runs counter-clockwise there.
function onWindow(face) {
  const m = face.matrix;
  const points = [0, 1, 2, 3].map((c) => {
    const [x, y, z] = face.corners.slice(c * 3, c * 3 + 3);
    const clip = [0, 1, 2, 3].map((r) => m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]);
    return [(clip[0] / clip[3] + 1) * side / 2, (clip[1] / clip[3] + 1) * side / 2, (clip[2] / clip[3] + 1) / 2];
  });
  let area = 0;
  for (let i = 0; i < 4; ++i)
    area += points[i][0] * points[(i + 1) % 4][1] - points[(i + 1) % 4][0] * points[i][1];
  return { points, counterClockwise: area > 0 };
}
// The depth of `face` at every pixel centre it covers (NaN elsewhere): its
// two triangles, 0 1 2 and 0 2 3, their depth interpolated on the screen.
function depthMap(face) {
  const { points } = onWindow(face);
  const depth = new Float64Array(side * side).fill(NaN);
  for (const [a, b, c] of [[points[0], points[1], points[2]], [points[0], points[2], points[3]]]) {
    const area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    if (area === 0)
      continue;
    const x0 = Math.max(0, Math.floor(Math.min(a[0], b[0], c[0]))), x1 = Math.min(side - 1, Math.ceil(Math.max(a[0], b[0], c[0])));
    const y0 = Math.max(0, Math.floor(Math.min(a[1], b[1], c[1]))), y1 = Math.min(side - 1, Math.ceil(Math.max(a[1], b[1], c[1])));
    for (let y = y0; y <= y1; ++y)
      for (let x = x0; x <= x1; ++x) {
        const px = x + 0.5, py = y + 0.5;
        const wa = ((b[0] - px) * (c[1] - py) - (c[0] - px) * (b[1] - py)) / area;
        const wb = ((c[0] - px) * (a[1] - py) - (a[0] - px) * (c[1] - py)) / area;
        const wc = 1 - wa - wb;
        if (wa >= 0 && wb >= 0 && wc >= 0)
          depth[y * side + x] = wa * a[2] + wb * b[2] + wc * c[2];
      }
  }
  return depth;
}
const over = (source, under) => [0, 1, 2].map((k) => Math.round((source[k] * source[3] + under[k] * (255 - source[3])) / 255));

// What is wrong with each method, by the test's own drawing: the exact
// picture (every fragment, far to near), each method's (culling by winding,
// the depth test, blended in order), the pixels differing by more than 1 and
// those where a fragment came after a nearer one.
function expected(scene) {
  const maps = scene.faces.map(depthMap), facing = scene.faces.map((f) => onWindow(f).counterClockwise);
  const n = side * side, exact = [], layers = [];
  for (let i = 0; i < n; ++i) {
    const here = maps.map((d, face) => [d[i], face]).filter(([d]) => !Number.isNaN(d)).sort((a, b) => b[0] - a[0]);
    exact.push(here.reduce((c, [, face]) => over(scene.faces[face].colour, c), [0, 0, 0]));
    here.forEach((_, k) => { layers[k] = (layers[k] || 0) + 1; });
  }
  const methods = scene.methods.map(({ how, draws }) => {
    let differing = 0, orderErrors = 0;
    for (let i = 0; i < n; ++i) {
      let colour = [0, 0, 0], stored = Infinity, nearest = Infinity, late = false;
      for (const d of draws) {
        const z = maps[d.face][i];
        const front = facing[d.face] === (d.frontFace === 0x0901);
        if (Number.isNaN(z) || (d.cull && (d.cullFace === 0x0404) === front))
          continue;
        late ||= z > nearest;
        nearest = Math.min(nearest, z);
        if (d.depth && !(z < stored))
          continue;
        if (d.depthWrite !== false)
          stored = z;
        colour = d.blend ? over(scene.faces[d.face].colour, colour) : scene.faces[d.face].colour.slice(0, 3);
      }
      differing += colour.some((c, k) => Math.abs(c - exact[i][k]) > 1) ? 1 : 0;
      orderErrors += late ? 1 : 0;
    }
    return { how, differing, orderErrors };
  });
  return { methods, layers };
}

// The lesson's counts against the test's own, within the pixels along the
// faces' edges, where pixel centres fall on them (1 % and 300 pixels).
function assertCounts(name, scene) {
  const want = expected(scene);
  const near = (g, w) => Math.abs(g - w) <= 300 + 0.01 * w;
  scene.methods.forEach((got, k) => {
    for (const key of ['differing', 'orderErrors']) {
      const w = want.methods[k][key], g = got[key];
      assert.ok(near(g, w), `${name}, ${JSON.stringify(got.how)}: ${key} ${g}, want about ${w}`);
    }
  });
  // The exact result's layers, each the pixels with that many fragments.
  const layers = Math.max(scene.layers.length, want.layers.length);
  assert.ok(Array.from({ length: layers }, (_, k) => k).every((k) => near(scene.layers[k] || 0, want.layers[k] || 0)),
            `${name}: layers reach ${scene.layers} pixels, want about ${want.layers}`);
  return Object.fromEntries(scene.methods.map((m) => [JSON.stringify(m.how), m]));
}

const withPage = (body) => withModules(shared.browser, body);

const permutations = [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]];
// Every method offered in a scene of objects side by side or through each
// other: the nested order only where one lies inside another.
const all = ['passes', 'sortedObjects', 'sortedFaces', 'onePass', 'noDepth'];

test("the program's cube: its two culled passes are the exact result, at any turn, in perspective and " +
  'orthographic', () => withPage(async (page) => {
  for (const [turn, orthographic] of [[[0, 0], false], [[30, -20], false], [[200, 45], false], [[-35, 120], true]]) {
    const scene = (await lessonCounts(page, { turn, orthographic, asked: { program: ['passes', 'onePass'] } })).program;
    const got = assertCounts(`the cube turned ${turn}${orthographic ? ', orthographic' : ''}`, scene);
    assert.deepEqual([got['"passes"'].differing, got['"passes"'].orderErrors], [0, 0], `turned ${turn}`);
    assert.ok(got['"onePass"'].orderErrors > 1000, `turned ${turn}: one pass has ${got['"onePass"'].orderErrors}`);
  }
}));

// The nearer cube drawn first as the scene starts: wrong there and a little
// turned either way, right from the other side.
test('two cubes overlapping: in a fixed order wrong as the scene starts, right from the other side; sorted by ' +
  'their centres right from both', () => withPage(async (page) => {
    for (const [turn, fixedRight] of [[[0, 0], false], [[0, 30], false], [[0, -45], false], [[10, 180], true]]) {
      const scene = (await lessonCounts(page, { turn, asked: { twoCubes: ['passes', 'sortedObjects'] } })).twoCubes;
      const got = assertCounts(`two cubes turned ${turn}`, scene);
      const fixed = got['"passes"'], sorted = got['"sortedObjects"'];
      if (fixedRight)
        assert.deepEqual([fixed.differing, fixed.orderErrors], [0, 0]);
      else
        assert.ok(fixed.differing > 1000 && fixed.orderErrors > 1000, JSON.stringify(fixed));
      assert.deepEqual([sorted.differing, sorted.orderErrors], [0, 0], `turned ${turn}`);
    }
  }));

test('the cube inside the cube: no order of whole objects is right; the outer far faces, the inner cube, then the ' +
  'outer near faces is', () => withPage(async (page) => {
  for (const turn of [[0, 0], [25, -40]]) {
    const scene = (await lessonCounts(page, { turn, asked: { inner: ['passes', 'reversed', 'nested', 'nestedReversed',
                                                                  'sortedFaces'] } })).inner;
    const got = assertCounts(`inside, turned ${turn}`, scene);
    for (const how of ['"passes"', '"reversed"'])
      assert.ok(got[how].differing > 1000 && got[how].orderErrors > 1000, `${how}: ${JSON.stringify(got[how])}`);
    // The outer cube's passes around the inner cube, whichever the scene lists first.
    for (const how of ['"nested"', '"nestedReversed"'])
      assert.deepEqual([got[how].differing, got[how].orderErrors], [0, 0], `${how}, turned ${turn}`);
  }
}));

// Without depth textures the lesson works each fragment's depth out from
// its clip z and w: the same verdicts.
test('without depth textures the program\'s cube is exact in two passes and the inner cube in the nested order', () =>
  withPage(async (page) => {
    const scenes = await lessonCounts(page, { turn: [25, -40], withoutDepthTextures: true,
                                              asked: { program: ['passes', 'onePass'], inner: ['passes', 'nested'] } });
    const cube = assertCounts('the cube', scenes.program), inner = assertCounts('inside', scenes.inner);
    for (const got of [cube['"passes"'], inner['"nested"']])
      assert.deepEqual([got.differing, got.orderErrors], [0, 0], JSON.stringify(got));
    assert.ok(inner['"passes"'].differing > 1000 && cube['"onePass"'].orderErrors > 1000);
  }));

// Depth peeling on the GPU, front to back, each layer blended under the
// ones before, in float targets: at the scene's full depth its picture is
// the exact result's, within 1 at every pixel; with fewer layers, k, it
// differs where the test's own rasterizer finds more than k fragments, and
// nowhere else (but along edges, where pixel centres fall on them).
test('depth peeling: whole at full depth in every scene, and with k layers wrong exactly where more than k ' +
  'fragments lie', () => withPage(async (page) => {
  const got = await page.evaluate(async (side) => {
    const { scenesOf } = await import('/web/lesson/scenes.js');
    const { windowSpace } = await import('/web/lesson/measure.js');
    const { exactResult, sortedAt } = await import('/web/lesson/exact.js');
    const { depthPeel } = await import('/web/lesson/peel.js');
    const { recordedCube } = await import('/web/tests/recorded-cube.js');
    const out = [];
    for (const turn of [[25, -40], [-30, 70]]) {
      const { gl, recorded } = recordedCube({ turn, side });
      const scenes = scenesOf(recorded);
      for (const name of ['program', 'twoCubes', 'inner', 'crossing', 'cycle']) {
        const scene = scenes[name], space = windowSpace(scene);
        const { found, result: exact } = exactResult(gl, scene, space);
        const faces = scene.faces.map((f) => ({ corners: Array.from(f.vertices).filter((_, k) => k % 5 < 3),
                                                matrix: Array.from(f.matrix) }));
        // Against depth textures, and against depth packed in bytes, as
        // where the engine has none.
        for (const depthTextures of [true, false]) {
          const peeled = depthPeel(gl, scene, space, exact.layers, { depthTextures });
          // At full depth, where a pixel differs, the two nearest fragments'
          // depths there apart, in the depth buffer's 24-bit steps.
          const gaps = [];
          // Each layer's pixels more than 1 from the exact result, a bit
          // each, from the bottom row.
          const differing = peeled.pictures.map((picture) => {
            const bits = new Uint8Array(side * side / 8);
            let worst = 0, count = 0;
            for (let i = 0; i < side * side; ++i) {
              const most = Math.max(...[0, 1, 2].map((k) => Math.abs(picture[i * 4 + k] - exact.last[i * 4 + k])));
              if (most > 1) {
                bits[i >> 3] |= 1 << (i & 7);
                ++count;
                if (picture === peeled.pictures.at(-1)) {
                  const depths = sortedAt(scene, found, i).map((f) => f.depth * 16777215);
                  gaps.push(Math.min(...depths.slice(1).map((d, k) => Math.abs(d - depths[k]))));
                }
              }
              worst = Math.max(worst, most);
            }
            let text = '';
            for (let i = 0; i < bits.length; i += 4096)
              text += String.fromCharCode(...bits.subarray(i, i + 4096));
            return { bits: btoa(text), worst, count };
          });
          out.push({ name: `${name}, ${depthTextures ? 'depth textures' : 'depth in bytes'}`, turn,
                     layers: exact.layers, differing, gaps, faces });
        }
      }
    }
    return out;
  }, side);
  for (const { name, turn, layers, differing, gaps, faces } of got) {
    const where = `${name} turned ${turn}`;
    assert.equal(differing.length, layers, where);
    // But where two fragments lie within a step or two of the depth buffer,
    // which the peel's float comparison cannot part as the depth test does.
    assert.ok(gaps.length <= 4 && gaps.every((gap) => gap <= 2), `${where}: ${differing.at(-1).count} pixels up ` +
      `to ${differing.at(-1).worst} from the exact result at full depth, their fragments ${gaps} steps apart`);
    // How many fragments the test's own rasterizer finds at each pixel.
    const maps = faces.map(depthMap), deep = new Uint8Array(side * side);
    for (let i = 0; i < side * side; ++i)
      deep[i] = maps.reduce((n, d) => n + (Number.isNaN(d[i]) ? 0 : 1), 0);
    differing.slice(0, -1).forEach(({ bits }, k) => {
      const packed = Buffer.from(bits, 'base64');
      let wrongHere = 0, deeper = 0, unlike = 0;
      for (let i = 0; i < side * side; ++i) {
        const differs = (packed[i >> 3] >> (i & 7)) & 1, more = deep[i] > k + 1;
        wrongHere += differs;
        deeper += more ? 1 : 0;
        unlike += differs !== (more ? 1 : 0) ? 1 : 0;
      }
      assert.ok(deeper > 0 && unlike <= 300 + 0.01 * deeper, `${where}, ${k + 1} of ${layers} layers: ` +
        `${wrongHere} pixels differ, ${deeper} hold more fragments, ${unlike} are one and not the other`);
    });
  }
}));

// As engines draw translucent objects, sorted and writing no depth: the
// inner cube is no longer kept out by the outer one's near faces, but is
// laid over them; right where the objects lie apart.
test('sorted, writing no depth: the inner cube shows but lies over the outer one\'s near faces; two cubes apart ' +
  'are right', () => withPage(async (page) => {
  const scenes = await lessonCounts(page, { turn: [25, -40], asked: { inner: ['passes', 'sortedNoDepthWrites'],
                                                                    twoCubes: ['sortedNoDepthWrites'],
                                                                    program: ['sortedNoDepthWrites'] } });
  const inner = assertCounts('inside', scenes.inner), two = assertCounts('two cubes', scenes.twoCubes);
  const cube = assertCounts('the cube', scenes.program);
  assert.ok(inner['"passes"'].rejected > 1000, JSON.stringify(inner['"passes"']));
  const unwritten = inner['"sortedNoDepthWrites"'];
  assert.equal(unwritten.rejected, 0);
  assert.ok(unwritten.differing > 1000 && unwritten.orderErrors > 1000, JSON.stringify(unwritten));
  for (const got of [two['"sortedNoDepthWrites"'], cube['"sortedNoDepthWrites"']])
    assert.deepEqual([got.differing, got.orderErrors, got.rejected], [0, 0, 0]);
}));

test('cubes passing through each other and quads in a cycle: no order of faces is right', () =>
  withPage(async (page) => {
    const scenes = await lessonCounts(page, { turn: [15, 20], asked: { crossing: all, cycle: permutations } });
    const crossing = assertCounts('crossing', scenes.crossing), cycle = assertCounts('cycle', scenes.cycle);
    for (const how of all)
      assert.ok(crossing[JSON.stringify(how)].orderErrors > 500, `crossing, ${how}`);
    for (const order of permutations) {
      const got = cycle[JSON.stringify(order)];
      assert.ok(got.orderErrors > 500 && got.differing > 500, `the quads in the order ${order}: ${JSON.stringify(got)}`);
    }
  }));
