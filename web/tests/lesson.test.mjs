// The drawing order as a lesson that holds pixel by pixel: each step's
// counts (covered, culled, passed the depth test) against a count made here
// from GL's own definitions; each step's face outlined where it lies; one
// pixel's history ending on the colour the frame holds; the contrasts; and
// the replay in full screen and on phones.
import { assertClean, decodePng, limit, openPage, useBrowser, withTestFaces } from './harness.mjs';
import { assertChain, edgePixels, headSaid, parseHead, parseHistory } from './history.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { devices } from 'playwright-core';

const shared = useBrowser();
const cx = 320, cy = 320;
const laptop = { viewport: { width: 1280, height: 800 } };

// The program's cube, a side to each image in its table's order, each
// side's corners as the table gives them (counter-clockwise from outside).
const table = [
  [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]],
  [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]],
  [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]],
  [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]],
  [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]],
  [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]],
];

// A point of the cube in the window, from GL's own definitions: turned `x`
// then `y` degrees (each arrow key 5), scaled to `half` (2 x 0.75, a zoom
// key 1.0125 times more), seen from (0, 0, 5) down -z through a 60-degree
// perspective from 0.1 to 1000, or through the orthographic box 3 each way:
// [x, y] in window pixels from the top left, and the depth, -1 to 1.
function project([px, py, pz], { x = 0, y = 0, half = 1.5, orthographic = false }) {
  const rad = (d) => d * Math.PI / 180;
  let [a, b, c] = [px * half, py * half, pz * half];
  [a, c] = [a * Math.cos(rad(y)) + c * Math.sin(rad(y)), -a * Math.sin(rad(y)) + c * Math.cos(rad(y))];
  [b, c] = [b * Math.cos(rad(x)) - c * Math.sin(rad(x)), b * Math.sin(rad(x)) + c * Math.cos(rad(x))];
  let nx, ny, nz;
  if (orthographic) {
    [nx, ny, nz] = [a / 3, b / 3, -c / 3];
  } else {
    const f = 1 / Math.tan(rad(30)), ze = c - 5, near = 0.1, far = 1000;
    [nx, ny] = [f * a / -ze, f * b / -ze];
    nz = ((far + near) / (near - far) * ze + 2 * far * near / (near - far)) / -ze;
  }
  return [(nx + 1) * 320, (1 - ny) * 320, nz];
}

// The frame the program draws, by its own algorithm: with transparency on
// two passes over the six sides, culling front-facing sides and then
// back-facing ones; with it off one pass, nothing culled, nothing blended.
// The contrasts: the first pass's sides once, blended, nothing culled; the
// frame without the depth test.
function frameOf({ transparency = true, clockwise = false }, list = 'passes') {
  const sides = (cull) => table.map((_, i) => ({ image: i + 1, cull, blend: transparency, depth: true, clockwise }));
  let draws = transparency ? [...sides('front'), ...sides('back')] : sides(null);
  if (list === 'onePass')
    draws = sides(null).map((d) => ({ ...d, blend: true }));
  if (list === 'noDepth')
    draws = draws.map((d) => ({ ...d, depth: false }));
  return draws;
}

// One drawing as GL rasterizes it: its corners in the window, whether it is
// a near side (its outside, counter-clockwise, faces the eye) and culled by
// its winding on the screen, whether a point of the window is inside it,
// and its depth there (-1 to 1), a plane through three corners.
function rasterOf(draw, view) {
  const corners = table[draw.image - 1].map((p) => project(p, view));
  // Twice the signed area with y up: positive where they run counter-clockwise.
  let area = 0;
  for (let i = 0; i < 4; ++i) {
    const [ax, ay] = corners[i], [bx, by] = corners[(i + 1) % 4];
    area += ax * -by - bx * -ay;
  }
  const frontFacing = (area > 0) !== draw.clockwise;
  const culled = draw.cull === 'front' ? frontFacing : draw.cull === 'back' ? !frontFacing : false;
  const [p, q, r] = corners;
  const det = (q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]);
  const dzdx = ((q[2] - p[2]) * (r[1] - p[1]) - (r[2] - p[2]) * (q[1] - p[1])) / det;
  const dzdy = ((r[2] - p[2]) * (q[0] - p[0]) - (q[2] - p[2]) * (r[0] - p[0])) / det;
  const sign = Math.sign(area);
  const inside = (x, y) => area !== 0 && corners.every((a, i) => {
    const b = corners[(i + 1) % 4];
    return sign * ((b[0] - a[0]) * -(y - a[1]) - -(b[1] - a[1]) * (x - a[0])) > 0;
  });
  const depthAt = (x, y) => p[2] + dzdx * (x - p[0]) + dzdy * (y - p[1]);
  return { corners, near: area > 0, culled, inside, depthAt };
}

// Counts each drawing's pixels here, pixel centre by pixel centre, as GL
// rasterizes: those inside its projected corners and the depth range
// (covered), those culling keeps by their winding on the screen (kept),
// those nearer than the depth already there where the test is on (passed),
// and which drawing's depth turned the others away.
function countFrame(draws, view) {
  const depth = new Float64Array(640 * 640).fill(1);
  const owner = new Int32Array(640 * 640).fill(-1);
  return draws.map((draw, index) => {
    const { corners, culled, inside, depthAt } = rasterOf(draw, view);
    const xs = corners.map((c) => c[0]), ys = corners.map((c) => c[1]);
    const counts = { covered: 0, kept: 0, passed: 0, nearer: new Map(), perimeter: 0 };
    for (let i = 0; i < 4; ++i)
      counts.perimeter += Math.hypot(corners[(i + 1) % 4][0] - corners[i][0], corners[(i + 1) % 4][1] - corners[i][1]);
    for (let py = Math.max(0, Math.floor(Math.min(...ys))); py < Math.min(640, Math.ceil(Math.max(...ys))); ++py)
      for (let px = Math.max(0, Math.floor(Math.min(...xs))); px < Math.min(640, Math.ceil(Math.max(...xs))); ++px) {
        const x = px + 0.5, y = py + 0.5;
        if (!inside(x, y))
          continue;
        const z = depthAt(x, y);
        if (z < -1 || z > 1)
          continue;
        counts.covered++;
        if (culled)
          continue;
        counts.kept++;
        const at = py * 640 + px, windowDepth = (z + 1) / 2;
        if (!draw.depth) {
          counts.passed++;
        } else if (windowDepth < depth[at]) {
          counts.passed++;
          depth[at] = windowDepth;
          owner[at] = index;
        } else {
          counts.nearer.set(owner[at], (counts.nearer.get(owner[at]) || 0) + 1);
        }
      }
    return { ...counts, culled, corners };
  });
}

// At one point of the window, the drawing whose depth turned each drawing
// away there (its index), or -1 for one not turned away.
function nearerAt(draws, view, x, y) {
  let depth = 1, owner = -1;
  return draws.map((draw, index) => {
    const { culled, inside, depthAt } = rasterOf(draw, view);
    const z = depthAt(x, y);
    if (!inside(x, y) || z < -1 || z > 1 || culled || !draw.depth)
      return -1;
    if ((z + 1) / 2 < depth) {
      [depth, owner] = [(z + 1) / 2, index];
      return -1;
    }
    return owner;
  });
}
// A side's name in the lesson's words, from the test's own geometry.
const sideSaid = (draw, view) => `image ${draw.image} (a ${rasterOf(draw, view).near ? 'near' : 'far'} side)`;

// A step's counts, from its words.
function countsSaid(words) {
  const number = (pattern) => Number(words.match(pattern)?.[1]);
  if (/covers no pixel/.test(words))
    return { covered: 0, kept: 0, passed: 0 };
  if (/so culled: it adds none of its/.test(words))
    return { covered: number(/none of its (\d+) window pixel/), kept: 0, passed: 0 };
  if (/rejected all/.test(words)) {
    const kept = number(/rejected all (\d+) window pixel/);
    return { covered: kept, kept, passed: 0 };
  }
  const some = words.match(/rejected (\d+) of its (\d+) window pixels?, .*the other (\d+),/);
  if (some)
    return { covered: Number(some[2]), kept: Number(some[2]), passed: Number(some[3]) };
  const all = number(/what was there: (\d+) window pixel/);
  return { covered: all, kept: all, passed: all };
}
const nearerSaid = (words) => [...words.matchAll(/, step (\d+)[,;]/g)].map((m) => Number(m[1]));
// Punctuation twice in a row, or a space before it: what a list of names
// joined carelessly leaves.
const doubled = /[,;:.]\s*[,;:.]|\s[,;:.]/;

async function enterOrder(v) {
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
}
const words = (v) => v.page.locator('#order-step').textContent();
async function eachStep(v, body) {
  // From the first: a method chosen at the last step opens at its last.
  await v.page.keyboard.press('Home');
  const steps = Number((await words(v)).match(/ of (\d+)\./)[1]);
  for (let at = 1; at <= steps; ++at) {
    await body(at, await words(v));
    if (at < steps)
      await v.page.getByRole('button', { name: 'Next', exact: true }).click();
  }
  return steps;
}
const turned = [...Array(6).fill('ArrowRight'), ...Array(4).fill('ArrowDown')];
// The last step: the whole frame, as the screen shows it.
async function toLast(v) {
  const next = v.page.getByRole('button', { name: 'Next', exact: true });
  while (await next.isEnabled())
    await next.click();
}

// The frames: keys, the view they give, and the program's modes after them.
const frames = [
  ['as it starts', [], {}, {}],
  ['turned 30 degrees right and 20 down', turned, { x: 20, y: 30 }, {}],
  ["turned, after 'f'", [...turned, 'f'], { x: 20, y: 30 }, { clockwise: true }],
  ["turned, after 't'", [...turned, 't'], { x: 20, y: 30 }, { transparency: false }],
  ['turned, orthographic', [...turned, 'p'], { x: 20, y: 30, orthographic: true }, {}],
  ['turned 25 degrees left and 15 up, zoomed in 20 times', [...Array(5).fill('ArrowLeft'),
    ...Array(3).fill('ArrowUp'), ...Array(20).fill('z')], { x: -15, y: -25, half: 1.5 * 1.0125 ** 20 }, {}],
];
const lists = [['passes', ''], ['onePass', ', one blended pass, nothing culled'], ['noDepth', ', the depth test off']];

for (const [name, keys, view, modes] of frames) {
  test(`each step's counts are the GL's, and its words say them: ${name}`, () =>
    withTestFaces(shared, { device: laptop }, async (v) => {
      for (const key of keys)
        await v.page.keyboard.press(key);
      await enterOrder(v);
      // The contrasts on two frames; every frame's own.
      for (const [list, which] of name.startsWith('turned 30') || name.includes("'f'") ? lists : [lists[0]]) {
        await v.page.selectOption('#how', list);
        const want = countFrame(frameOf(modes, list), view);
        const steps = await eachStep(v, async (at, said) => {
          const got = countsSaid(said), w = want[at - 1];
          const near = (a, b) => Math.abs(a - b) <= 4 + w.perimeter / 2;
          for (const key of ['covered', 'kept', 'passed'])
            assert.ok(near(got[key], w[key]), `${name}${which}, step ${at}: ${key} ${got[key]}, want about ` +
              `${w[key]}: ${said}`);
          assert.doesNotMatch(said, doubled, `${name}${which}, step ${at}`);
          // A step that changes no pixel says why.
          if (w.covered > 0 && w.passed === 0)
            assert.match(said, /so culled|rejected all/, `${name}${which}, step ${at}`);
          // The faces whose depth turned it away, the larger ones at least.
          for (const [by, pixels] of w.nearer)
            if (pixels > w.perimeter)
              assert.ok(nearerSaid(said).includes(by + 1), `${name}${which}, step ${at} names step ${by + 1}: ${said}`);
        });
        assert.equal(steps, want.length, `${name}${which}`);
      }
    }));
}

test("after 'f' the far sides are drawn but rejected by the depth test, naming the near side before them", () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await v.page.keyboard.press('f');
    await enterOrder(v);
    const said = [];
    await eachStep(v, async (at, text) => said.push(text));
    // As the cube starts only its one near side shows: steps 8 to 12 are the
    // far sides, turned away by image 1's depth.
    for (const at of [8, 9, 10, 11, 12]) {
      assert.match(said[at - 1], /: image \d \(a far side\), drawn, but the depth test rejected all \d+ window pixels of it: /);
      assert.match(said[at - 1], at < 12 ? /image 1 \(a near side\), step 1, drawn before it, is nearer there\.$/
        : /image 1 \(a near side\), step 1, drawn before it, is nearer there\. \d+ pixels of the window differ from the exact result by more than 1 in a channel, by at most \d+; they are hatched\. At \d+ pixels a fragment came after a nearer one \(\d+ fragments in all\): order errors, dotted\.$/);
    }
    // One word for each thing: the winding's words never name a side.
    for (const text of said) {
      assert.doesNotMatch(text, /front side|back side|front faces|back faces/);
      assert.match(text, /\((?:counter-)?clockwise on the screen\)/);
    }
  }));

// The step's face, outlined where GL's matrices put its corners, in their
// order; dashed where the step was culled, and only there: after 'f' the far
// sides are drawn but turned away whole by the depth test.
for (const [name, keys, modes] of [['turned', turned, {}], ["turned, after 'f'", [...turned, 'f'], { clockwise: true }]])
test(`each step outlines its face, corner by corner, dashed where it was culled: ${name}`, () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    for (const key of keys)
      await v.page.keyboard.press(key);
    await enterOrder(v);
    const outline = () => v.page.evaluate(() => {
      const line = document.getElementById('outline');
      return { points: line.getAttribute('points').split(' ').map((p) => p.split(',').map(Number)),
               dashed: getComputedStyle(line).strokeDasharray !== 'none',
               shown: document.getElementById('outline').getBoundingClientRect().width > 0 };
    });
    const want = countFrame(frameOf(modes), { x: 20, y: 30 });
    let rejectedWhole = 0;
    await eachStep(v, async (at) => {
      const got = await outline(), w = want[at - 1];
      rejectedWhole += !w.culled && w.kept > 0 && w.passed === 0;
      assert.ok(got.shown);
      assert.equal(got.dashed, w.culled, `step ${at}`);
      assert.equal(got.points.length, 4, `step ${at}`);
      // The same corners in the same cyclic order, from wherever it starts.
      const start = got.points.findIndex(([x, y]) => Math.hypot(x - w.corners[0][0], y - w.corners[0][1]) < 1);
      assert.ok(start >= 0, `step ${at}: ${JSON.stringify(got.points)}`);
      w.corners.forEach(([x, y], i) => {
        const [gx, gy] = got.points[(start + i) % 4];
        assert.ok(Math.hypot(gx - x, gy - y) < 1, `step ${at}, corner ${i}: ${gx}, ${gy}, want ${x}, ${y}`);
      });
    });
    if (modes.clockwise)
      assert.ok(rejectedWhole > 0, `${name}: ${rejectedWhole} steps rejected whole`);
    await v.page.getByRole('button', { name: 'Leave' }).click();
    assert.ok(await v.page.locator('#marks').isHidden());
  }));

// The viewer's canvas on the page (CSS pixels), its drawing buffer's size,
// and the pixel ratio.
const canvasOf = (v) => v.page.evaluate(() => {
  const canvas = document.getElementById('viewer');
  return { box: canvas.getBoundingClientRect().toJSON(), width: canvas.width, height: canvas.height,
           ratio: devicePixelRatio };
});
// The page point at the centre of the drawing buffer's pixel (x, y).
const bufferPoint = (c, x, y) => ({ x: c.box.x + (x + 0.5) * c.box.width / c.width,
                                    y: c.box.y + (y + 0.5) * c.box.height / c.height });

// One pixel's history, from its words: the clear colour, each step that
// covers it (its blend's numbers and the colour after it), and the frame's.
// Picked by a click at the centre of the program's pixel (x, y); the head
// names that window pixel, and the drawing buffer's pixel under the click.
async function historyAt(v, x, y) {
  const point = await v.at(x + 0.5, y + 0.5);
  await v.page.mouse.click(point.x, point.y);
  return historyShown(v, x, y);
}
// The history shown once its head names the window's pixel (x, y), or with
// `buffer` the drawing buffer's.
async function historyShown(v, x, y, { buffer = false } = {}) {
  await v.page.waitForFunction(([pattern, want, at]) => {
    const head = document.getElementById('history-head').textContent.match(new RegExp(pattern));
    return head && Number(head[at]) === want[0] && Number(head[at + 1]) === want[1];
  }, [headSaid.source, [x, y], buffer ? 1 : 5]);
  const items = await v.page.locator('#history-list li').allTextContents();
  const history = parseHistory(items);
  history.head = parseHead(await v.page.locator('#history-head').textContent());
  return history;
}
// On the demo's own images, as the cube starts: the front side's frame is
// opaque, its inside translucent, its digit opaque white. Inside the cube
// each pixel is covered by a near side and a far one, each drawn in both
// passes (the clear, four steps, the frame's colour).
const pixels = [
  ['the centre, in the digit', cx, cy, 6],
  ['a frame pixel of the near side', 100, cy, 6],
  ['a translucent pixel over the far side', 200, 250, 6],
  ['a pixel over a side seen from inside', 150, 300, 6],
  ['a pixel outside the cube', 20, 20, 2],
];
test("one pixel's history, step by step, ends on the colour the frame holds there, and is marked", async () => {
  const v = await openPage(shared.browser, shared.server.origin, { device: laptop });
  try {
    await v.waitForHelp(shared.files.expect.help);
    await enterOrder(v);
    // The last step: the whole frame, as the screen shows it.
    while (await v.page.getByRole('button', { name: 'Next', exact: true }).isEnabled())
      await v.page.getByRole('button', { name: 'Next', exact: true }).click();
    for (const [name, x, y, lines] of pixels) {
      const history = await historyAt(v, x, y);
      assert.ok(history.length >= lines, `${name}: ${history.map((h) => h.text).join(' / ')}`);
      const colour = assertChain(history, name);
      const shown = await v.pixel(x, y);
      assert.ok(shown.every((c, k) => Math.abs(c - colour[k]) <= 4), `${name}: the screen shows ${shown}, the ` +
        `history ends on ${colour}`);
      // The head names the window's pixel and the drawing buffer's under
      // the click; the mark, 8 window pixels wide, is centred on the latter.
      const c = await canvasOf(v);
      assert.deepEqual(history.head.size, [c.width, c.height]);
      assert.deepEqual(history.head.buffer, [x, y].map((w) => Math.floor((w + 0.5) * c.width / 640)), name);
      const cursor = await v.page.evaluate(() => {
        const box = document.getElementById('cursor-box');
        return { hidden: box.getBoundingClientRect().width === 0, x: Number(box.getAttribute('x')),
                 y: Number(box.getAttribute('y')) };
      });
      const centre = history.head.buffer.map((b) => (b + 0.5) * 640 / c.width);
      assert.ok(!cursor.hidden && Math.abs(cursor.x + 4 - centre[0]) < 0.01 && Math.abs(cursor.y + 4 - centre[1]) < 0.01,
        `${name}: the mark at ${JSON.stringify(cursor)}, the pixel's centre at ${centre}`);
      if (name === 'a pixel outside the cube')
        assert.equal(history.length, 2, `${name}: no step covers it`);
      if (name.startsWith('the centre')) {
        // In the digit the near side's texel is opaque white.
        const near = history.find((h) => h.blend && h.text.includes('image 1 (a near side)'));
        assert.deepEqual([...near.blend.source, near.blend.alpha], [255, 255, 255, 255], near.text);
        assert.deepEqual(colour, [255, 255, 255]);
      }
    }
    // Picked and moved by the keyboard, a pixel of the screen at a time:
    // the history takes the arrow keys.
    const [bx, by] = (await historyAt(v, 300, 300)).head.buffer;
    await v.page.locator('#history').focus();
    await v.page.keyboard.press('ArrowRight');
    await v.page.keyboard.press('Shift+ArrowDown');
    assertChain(await historyShown(v, bx + 1, by + 10, { buffer: true }), 'moved by the keys');
    assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'order');
  } finally {
    await v.close();
  }
});

// The frame's clear colour and blend factors are the ones it was drawn
// with: set otherwise on the context after the frame, they change neither a
// history's sums nor the exact result the lesson holds the frame to.
test('the drawing order blends by the factors the frame was drawn with, whatever the context holds after it', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await v.page.evaluate(() => {
      const canvas = document.getElementById('viewer');
      const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
      gl.blendFunc(gl.ONE, gl.ONE);
      gl.clearColor(1, 0, 0, 1);
    });
    await enterOrder(v);
    await toLast(v);
    for (const [name, x, y] of pixels.slice(2)) {
      const history = await historyAt(v, x, y);
      assert.deepEqual(history[0].cleared, [0, 0, 0], `${name}: ${history[0].text}`);
      const colour = assertChain(history, name);
      const shown = await v.pixel(x, y);
      assert.ok(shown.every((c, k) => Math.abs(c - colour[k]) <= 4), `${name}: the screen shows ${shown}, the ` +
        `history ends on ${colour}`);
    }
    assert.match(await words(v), /no pixel of the window differs from the exact result by more than 1/);
  }));

// The context's state, as the test reads it: every state a hand drawing on
// the program's context could leave otherwise. In the page, by name, the
// objects bound as they are.
function contextState() {
  const canvas = document.getElementById('viewer');
  const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
  const state = {};
  for (const name of ['BLEND', 'DEPTH_TEST', 'CULL_FACE', 'SCISSOR_TEST', 'POLYGON_OFFSET_FILL'])
    state[name] = gl.isEnabled(gl[name]);
  for (const name of ['BLEND_SRC_RGB', 'BLEND_DST_RGB', 'BLEND_SRC_ALPHA', 'BLEND_DST_ALPHA', 'BLEND_EQUATION_RGB',
    'BLEND_EQUATION_ALPHA', 'DEPTH_FUNC', 'DEPTH_WRITEMASK', 'COLOR_WRITEMASK', 'CULL_FACE_MODE', 'FRONT_FACE',
    'COLOR_CLEAR_VALUE', 'DEPTH_CLEAR_VALUE', 'VIEWPORT', 'SCISSOR_BOX', 'BLEND_COLOR', 'ACTIVE_TEXTURE',
    'FRAMEBUFFER_BINDING', 'RENDERBUFFER_BINDING', 'CURRENT_PROGRAM', 'ARRAY_BUFFER_BINDING',
    'ELEMENT_ARRAY_BUFFER_BINDING', 'PACK_ALIGNMENT', 'UNPACK_ALIGNMENT', 'UNPACK_FLIP_Y_WEBGL',
    'UNPACK_PREMULTIPLY_ALPHA_WEBGL'])
    state[name] = gl.getParameter(gl[name]);
  const active = gl.getParameter(gl.ACTIVE_TEXTURE);
  for (let unit = 0; unit < 4; ++unit) {
    gl.activeTexture(gl.TEXTURE0 + unit);
    state[`TEXTURE_BINDING_2D ${unit}`] = gl.getParameter(gl.TEXTURE_BINDING_2D);
  }
  gl.activeTexture(active);
  for (let a = 0; a < 2; ++a)
    for (const name of ['VERTEX_ATTRIB_ARRAY_ENABLED', 'VERTEX_ATTRIB_ARRAY_BUFFER_BINDING', 'VERTEX_ATTRIB_ARRAY_SIZE',
      'VERTEX_ATTRIB_ARRAY_STRIDE'])
      state[`${name} ${a}`] = gl.getVertexAttrib(a, gl[name]);
  return state;
}

// After the drawing order, whatever it drew, the context is as it was
// before, and its live frame the same: here with states the lesson sets
// for itself left otherwise by the page before it opens (the scissor on,
// another viewport, depth test, blend equation and pixel store), which the
// program's frames are then drawn with.
test('after every scene and method of the drawing order the program\'s context and its live frame are as before', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await v.page.evaluate(() => {
      const canvas = document.getElementById('viewer');
      const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
      const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(0, 0, Math.round(w * 0.75), h);
      gl.viewport(10, 20, w - 40, h - 30);
      gl.depthFunc(gl.LEQUAL);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.blendColor(0.1, 0.2, 0.3, 0.4);
      gl.blendEquationSeparate(gl.FUNC_ADD, gl.FUNC_REVERSE_SUBTRACT);
    });
    await v.page.keyboard.press('z');
    await v.page.keyboard.press('x');
    await v.page.evaluate(`window.contextState = ${contextState.toString()}; window.before = contextState();`);
    const frame = await v.picture();
    await enterOrder(v);
    for (const scene of ['program', 'inner', 'cycle']) {
      await v.page.selectOption('#scene', scene);
      for (const how of ['passes', 'sortedFaces', 'noDepth', 'peel', 'weighted', 'reference']) {
        await v.page.selectOption('#how', how);
        await v.page.keyboard.press('End');
        await historyAt(v, 300, 300);
        await v.page.keyboard.press('e');
        await historyAt(v, 310, 290);
      }
    }
    await v.page.getByRole('button', { name: 'Leave' }).click();
    const changed = await v.page.evaluate(() => {
      const now = window.contextState(), same = (a, b) => (ArrayBuffer.isView(a) || Array.isArray(a)
        ? a.length === b.length && Array.from(a).every((x, k) => x === b[k]) : a === b);
      return Object.keys(now).filter((name) => !same(now[name], window.before[name]));
    });
    assert.deepEqual(changed, []);
    // The program's next frame, the same as before, the viewer focused as it was.
    await v.focus();
    await v.page.keyboard.press('z');
    await v.page.keyboard.press('x');
    const after = await v.picture();
    let differ = 0;
    for (let i = 0; i < frame.data.length; ++i)
      differ += frame.data[i] !== after.data[i];
    assert.equal(differ, 0, `${differ} bytes of the live frame differ`);
  }));

// A history names the side nearer at its own pixel: after 'f' on a turned
// cube the far sides are turned away by one near side here and another
// there. Picks whose point lies near where the nearer side changes are left
// out: there a pixel's centre decides.
test("a pixel's history names the side nearer at that pixel, which differs from pixel to pixel", () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    for (const key of [...turned, 'f'])
      await v.page.keyboard.press(key);
    await enterOrder(v);
    const view = { x: 20, y: 30 }, draws = frameOf({ clockwise: true });
    const c = await canvasOf(v);
    const named = new Set();
    let checked = 0;
    for (let gy = 0; gy < 9; ++gy)
      for (let gx = 0; gx < 9; ++gx) {
        const [x, y] = [130 + 47 * gx, 130 + 43 * gy].map((w) => Math.floor((w + 0.5) * c.width / 640));
        // The buffer pixel's centre in the window's pixels, and around it.
        const [wx, wy] = [x, y].map((b) => (b + 0.5) * 640 / c.width);
        const want = nearerAt(draws, view, wx, wy);
        if ([[-1, 0], [1, 0], [0, -1], [0, 1]].some(([dx, dy]) =>
          JSON.stringify(nearerAt(draws, view, wx + dx, wy + dy)) !== JSON.stringify(want)))
          continue;
        const point = bufferPoint(c, x, y);
        await v.page.mouse.click(point.x, point.y);
        const history = await historyShown(v, x, y, { buffer: true });
        want.forEach((by, i) => {
          const line = history.find((h) => h.text.startsWith(`Step ${i + 1}, `));
          const said = line?.text.match(/: the depth test rejected it: (.*), drawn before it, (?:is|are) nearer here;/)?.[1];
          assert.equal(said, by < 0 ? undefined : sideSaid(draws[by], view), `pixel ${x}, ${y}, step ${i + 1}: ${line?.text}`);
          if (said) {
            named.add(said);
            ++checked;
          }
        });
      }
    assert.ok(checked >= 40 && named.size >= 2, `${checked} rejections, by ${[...named].join('; ')}`);
  }));

// A contrast's marks of what differs from the exact result (the program's
// frame, for its own cube) stand on the pixels that come out otherwise, as the
// screen's own pictures of the two frames show them, on a turned cube whose
// picture a mark mirrored or moved would not fit.
test("a contrast's marks stand where its frame and the exact one, the program's, differ on the screen", () =>
  withTestFaces(shared, { device: laptop }, async (v, e) => {
    for (const key of turned)
      await v.page.keyboard.press(key);
    await enterOrder(v);
    const lastPicture = async (list) => {
      await v.page.selectOption('#how', list);
      await toLast(v);
      await v.page.evaluate(() => { document.getElementById('marks').style.visibility = 'hidden'; });
      await v.page.evaluate(() => { document.getElementById('differs').style.visibility = 'hidden'; });
      const picture = await v.picture();
      await v.page.evaluate(() => {
        for (const id of ['marks', 'differs'])
          document.getElementById(id).style.visibility = '';
      });
      return picture;
    };
    const own = await lastPicture('passes'), other = await lastPicture('onePass');
    const marked = await v.page.evaluate(() => {
      const canvas = document.getElementById('differs');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const at = [];
      for (let i = 0; i < canvas.width * canvas.height; ++i)
        if (data[i * 4] === 255 && data[i * 4 + 1] === 0 && data[i * 4 + 3])
          at.push([i % canvas.width, Math.floor(i / canvas.width)]);
      return at;
    });
    // Each marked window pixel, at its centre in the pictures.
    const differs = ([x, y]) => {
      const i = (Math.floor((y + 0.5) * own.height / 640) * own.width + Math.floor((x + 0.5) * own.width / 640)) *
        own.channels;
      return [0, 1, 2].some((k) => Math.abs(own.data[i + k] - other.data[i + k]) > e.tolerance);
    };
    const on = marked.filter(differs).length;
    assert.ok(marked.length > 10000 && on >= 0.99 * marked.length, `${on} of ${marked.length} marks on pixels that differ`);
  }));

// Every sum of every history adds up as printed and ends on the colour
// printed after it, on a grid of picks over the whole view: as the cube
// starts, and turned by a drag.
test('on a grid of picks every blend sum adds up as printed and ends on the colour after it', async () => {
  const v = await openPage(shared.browser, shared.server.origin, { device: laptop });
  try {
    await v.waitForHelp(shared.files.expect.help);
    for (const frame of ['as it starts', 'after a drag']) {
      if (frame === 'after a drag') {
        const from = await v.at(200, 200), to = await v.at(370, 290);
        await v.page.mouse.move(from.x, from.y);
        await v.page.mouse.down();
        await v.page.mouse.move(to.x, to.y, { steps: 8 });
        await v.page.mouse.up();
      }
      await enterOrder(v);
      await toLast(v);
      let translucent = 0, rounded = 0, otherwise = 0;
      for (let gy = 0; gy < 12; ++gy)
        for (let gx = 0; gx < 12; ++gx) {
          const [x, y] = [23 + 53 * gx, 29 + 53 * gy];
          const history = await historyAt(v, x, y);
          assertChain(history, `${frame}, pixel ${x}, ${y}`);
          const blends = history.filter((h) => h.blend && h.blend.alpha < 255);
          translucent += blends.length > 0;
          for (const h of blends) {
            rounded += h.blend.sums.filter((sum) => sum.includes(', stored as ')).length;
            otherwise += h.blend.sums.filter((sum) => sum.includes('which the GL stored')).length;
          }
        }
      // The cube covers about half of the grid; most sums are not whole.
      assert.ok(translucent >= 40, `${frame}: ${translucent} translucent picks`);
      assert.ok(rounded > otherwise, `${frame}: ${rounded} rounded to the nearest, ${otherwise} otherwise`);
      await v.page.getByRole('button', { name: 'Leave' }).click();
    }
  } finally {
    await v.close();
  }
});

// The history follows the screen's pixel under the click wherever the
// drawing buffer is not the program's 640 x 640, and ends on the colour the
// screen shows there, to 1 a channel, on a turned cube.
const screens = [
  ['at a pixel ratio of 2', { viewport: { width: 1000, height: 1000 }, deviceScaleFactor: 2 }, false],
  ['in full screen at 1920 x 1080', { viewport: { width: 1920, height: 1080 } }, true],
];
for (const [name, device, fullscreen] of screens) {
  test(`a pick ${name} follows the screen's own pixel, at silhouette and digit edges`, async () => {
    const v = await openPage(shared.browser, shared.server.origin, { device });
    try {
      await v.waitForHelp(shared.files.expect.help);
      await v.focus();
      for (const key of turned)
        await v.page.keyboard.press(key);
      await enterOrder(v);
      if (fullscreen) {
        await v.page.getByRole('button', { name: 'Full screen' }).click();
        await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
      }
      // The buffer at the displayed size in device pixels, drawn again.
      await v.page.waitForFunction(() => {
        const canvas = document.getElementById('viewer');
        return canvas.width === Math.round(canvas.getBoundingClientRect().width * devicePixelRatio);
      });
      await toLast(v);
      const c = await canvasOf(v);
      assert.notEqual(c.width, 640, name);
      // The screen's picture, without the marks over it.
      await v.page.evaluate(() => { document.getElementById('marks').style.visibility = 'hidden'; });
      let shot = decodePng(await v.page.screenshot({ scale: 'device' }));
      await v.page.evaluate(() => { document.getElementById('marks').style.visibility = ''; });
      const colour = (x, y) => {
        const p = bufferPoint(c, x, y);
        const i = (Math.floor(p.y * c.ratio) * shot.width + Math.floor(p.x * c.ratio)) * shot.channels;
        return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
      };
      const edges = edgePixels(c.width, c.height, colour, 10);
      for (const [x, y, kind] of edges) {
        const point = bufferPoint(c, x, y);
        await v.page.mouse.click(point.x, point.y);
        const history = await historyShown(v, x, y, { buffer: true });
        assert.deepEqual(history.head.size, [c.width, c.height]);
        assert.deepEqual(history.head.window, [Math.floor((x + 0.5) * 640 / c.width),
                                               Math.floor((y + 0.5) * 640 / c.height)]);
        const end = assertChain(history, `${name}, a ${kind} edge at ${x}, ${y}`);
        const shown = colour(x, y);
        assert.ok(end.every((ch, k) => Math.abs(ch - shown[k]) <= 1),
          `${name}, a ${kind} edge at ${x}, ${y}: the screen shows ${shown}, the history ends on ${end}`);
      }
      // The exact result flipped to: the same edges through it, each ending
      // on the screen's own pixel of the exact picture.
      await v.page.keyboard.press('e');
      await v.page.evaluate(() => { document.getElementById('marks').style.visibility = 'hidden'; });
      shot = decodePng(await v.page.screenshot({ scale: 'device' }));
      await v.page.evaluate(() => { document.getElementById('marks').style.visibility = ''; });
      for (const [x, y, kind] of edges) {
        const point = bufferPoint(c, x, y);
        await v.page.mouse.click(point.x, point.y);
        await v.page.waitForFunction(() => /^The exact result here: /.test(
          document.querySelector('#history-list li:last-child')?.textContent));
        const history = await historyShown(v, x, y, { buffer: true });
        const last = history.at(-1).text.match(/^The exact result here: (\d+), (\d+), (\d+)\.$/);
        history[history.length - 1] = { ...history.at(-1), frame: last.slice(1).map(Number) };
        const end = assertChain(history, `${name}, the exact result, a ${kind} edge at ${x}, ${y}`);
        const shown = colour(x, y);
        assert.ok(end.every((ch, k) => Math.abs(ch - shown[k]) <= 1),
          `${name}, the exact result, a ${kind} edge at ${x}, ${y}: the screen shows ${shown}, its history ends on ${end}`);
      }
    } finally {
      await v.close();
    }
  });
}

// The contrasts on the uniform test faces, by analytic colours at the
// centre: the blend formula in the program's own face order.
test("'How' replays one blended pass without culling, and the frame without the depth test, marking " +
  'what comes out otherwise; the program keeps its state', () =>
  withTestFaces(shared, { device: laptop }, async (v, e) => {
    await enterOrder(v);
    const opacity = e.clockwise[0] / e.front[0];
    const toEnd = async () => {
      for (let at = 1; at < 12 && await v.page.getByRole('button', { name: 'Next', exact: true }).isEnabled(); ++at)
        await v.page.getByRole('button', { name: 'Next', exact: true }).click();
    };
    // One pass, in the table's order: the near side first, over black, and
    // the far side behind it then fails the depth test. What two culled
    // passes give is the far side first and the near one over it.
    await v.page.selectOption('#how', 'onePass');
    assert.match(await words(v), /^Step 1 of 6\. The one pass, which culls nothing: image 1 \(a near side\), drawn and blended/);
    await v.page.getByRole('button', { name: 'Next', exact: true }).click();
    assert.match(await words(v), /^Step 2 of 6\. .*image 2 \(a far side\), drawn, but the depth test rejected all .*image 1 \(a near side\), step 1,/);
    await toEnd();
    // Between the marks' lines, which hatch every sixth diagonal.
    await v.shows(cx, cy - 1, e.clockwise, e.tolerance);
    const differing = Number((await words(v)).match(/ (\d+) pixels of the window differ from the exact result/)[1]);
    assert.ok(differing > 100000, await words(v));
    assert.ok(await v.page.locator('#differs').isVisible());
    const history = assertChain(await historyAt(v, cx, cy), 'one pass, the centre');
    assert.ok(history.every((c, k) => Math.abs(c - e.front[k] * opacity) <= e.tolerance), `${history}`);
    // The depth test off changes nothing while the far sides come first...
    await v.page.selectOption('#how', 'noDepth');
    await toEnd();
    assert.match(await words(v), / Here no pixel of the window differs from the exact result by more than 1, and no fragment came after a nearer one\.$/);
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    // ...and the program's own frame is the live one.
    await v.page.selectOption('#how', 'passes');
    await toEnd();
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    assert.ok(await v.page.locator('#differs').isHidden());
    await v.page.getByRole('button', { name: 'Leave' }).click();
    await v.shows(cx, cy, e.twoPasses, e.tolerance);

    // After 'f' without the depth test the far side lands over the near one.
    await v.focus();
    await v.page.keyboard.press('f');
    await enterOrder(v);
    await v.page.selectOption('#how', 'noDepth');
    await toEnd();
    const farOverNear = e.clockwise.map((c, k) => e.backAlone[k] + c * (1 - opacity));
    await v.shows(cx, cy - 1, farOverNear, e.tolerance + 1);
    assert.doesNotMatch(await words(v), /no pixel of the window/);
    // Leaving returns the live view, in the program's modes as they were.
    await v.page.getByRole('button', { name: 'Leave' }).click();
    await v.shows(cx, cy, e.clockwise, e.tolerance);
    assert.equal(await v.page.getByRole('button', { name: 'Clockwise is front-facing f' }).getAttribute('aria-pressed'),
      'true');
  }));

// In full screen for a room: every text at least 24 CSS px, the stage in
// the middle of the screen, the viewer's focus ring, the history in a box of
// its own whose last line can be scrolled to and whose newest step's line is
// in view, its numbers whole; the replay's keys wherever the focus is, the
// chooser of contrasts too.
test('in full screen the replay is large, centred and whole, and takes its keys wherever the focus is; Play says ' +
  'Pause while it plays', () => withTestFaces(shared, { device: { viewport: { width: 1920, height: 1080 } } }, async (v) => {
  await enterOrder(v);
  await v.page.getByRole('button', { name: 'Full screen' }).click();
  await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  const at = async () => Number((await words(v)).match(/^Step (\d+) of/)[1]);
  assert.equal(await at(), 1);
  await v.page.keyboard.press('n');
  await v.page.keyboard.press('PageDown');
  assert.equal(await at(), 3);
  await v.page.keyboard.press('b');
  assert.equal(await at(), 2);
  await v.page.keyboard.press('PageUp');
  assert.equal(await at(), 1);
  await v.page.keyboard.press('k');
  assert.equal(await v.page.locator('#order-play').textContent(), 'Pause');
  await v.page.locator('#order-step').getByText(/^Step 2 of/).waitFor({ timeout: limit(5000) });
  await v.page.keyboard.press('k');
  assert.equal(await v.page.locator('#order-play').textContent(), 'Play');
  assert.equal(await v.page.locator('#order-play').getAttribute('aria-pressed'), null);

  // A contrast chosen with the chooser's own arrow key; the remote's keys
  // then still step and play, and leave the choice as it is.
  await v.page.locator('#how').focus();
  await v.page.keyboard.press('ArrowDown');
  await v.page.locator('#order-step').getByText(/^Step 1 of 12\./).waitFor();
  for (const [key, want] of [['n', 2], ['PageDown', 3], ['PageUp', 2], ['b', 1]]) {
    await v.page.keyboard.press(key);
    assert.equal(await at(), want, `${key} in the chooser`);
  }
  await v.page.keyboard.press('k');
  assert.equal(await v.page.locator('#order-play').textContent(), 'Pause');
  await v.page.keyboard.press('k');
  assert.deepEqual(await v.page.evaluate(() => [document.activeElement.id, document.getElementById('how').value]),
    ['how', 'sortedObjects']);
  await v.page.selectOption('#how', 'passes');

  // A pixel picked, the replay at its fifth step.
  const centre = await v.at(cx + 0.5, cy + 0.5);
  await v.page.mouse.click(centre.x, centre.y);
  await v.page.locator('#history-list li').first().waitFor();
  for (let i = await at(); i < 5; ++i)
    await v.page.keyboard.press('n');
  const seen = await v.page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect();
    const inside = (b, o) => b.width > 0 && b.left >= o.left - 0.5 && b.top >= o.top - 0.5 &&
                             b.right <= o.right + 0.5 && b.bottom <= o.bottom + 0.5;
    const screen = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    // Every element that shows text of its own, and its size.
    const small = [...document.getElementById('stage').querySelectorAll('*')].filter((element) =>
      box(element).width > 0 && [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()) &&
      parseFloat(getComputedStyle(element).fontSize) < 24)
      .map((element) => `${element.tagName} "${element.textContent.trim().slice(0, 30)}" ` +
                        getComputedStyle(element).fontSize);
    const history = document.getElementById('history');
    const items = [...history.querySelectorAll('li')];
    const current = history.querySelector('li[aria-current]');
    const newestInView = inside(box(current), box(history));
    history.scrollTop = history.scrollHeight;
    // The widest number the list shows, in its own font, against the room
    // the list leaves for it.
    const probe = document.createElement('span');
    probe.textContent = `${items.length}.`;
    items[0].append(probe);
    const number = box(probe).width;
    probe.remove();
    const viewer = box(document.getElementById('viewer')), side = box(document.getElementById('side'));
    return {
      small,
      shown: ['order-step', 'order-back', 'order-play', 'order-next', 'order-leave', 'viewer', 'history']
        .filter((id) => inside(box(document.getElementById(id)), screen)),
      newest: current.dataset.step, newestInView,
      lastInView: inside(box(items.at(-1)), box(history)) && inside(box(items.at(-1)), screen),
      scrolls: history.scrollHeight > history.clientHeight,
      number, room: parseFloat(getComputedStyle(history.querySelector('ol')).paddingLeft),
      margins: [viewer.left, innerWidth - side.right], gap: side.left - viewer.right,
    };
  });
  assert.deepEqual(seen.small, []);
  assert.deepEqual(seen.shown, ['order-step', 'order-back', 'order-play', 'order-next', 'order-leave', 'viewer', 'history']);
  assert.ok(seen.newestInView && Number(seen.newest) <= 5, JSON.stringify(seen));
  assert.ok(seen.lastInView, JSON.stringify(seen));
  assert.ok(seen.number + 4 <= seen.room, `the list's numbers are ${seen.number} px in ${seen.room} px`);
  assert.ok(Math.abs(seen.margins[0] - seen.margins[1]) <= 2 && seen.gap <= 17, JSON.stringify(seen));
  // The viewer's focus ring, over its border.
  await v.focus();
  assert.equal(await v.page.evaluate(() =>
    getComputedStyle(document.getElementById('viewer-box'), '::after').borderTopWidth), '4px');
  assert.equal(await v.page.evaluate(() => document.fullscreenElement?.id), 'stage');
  await v.page.keyboard.press('Escape');
  await v.page.waitForFunction(() => !document.fullscreenElement);
  assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'order');
}));

// Full screen on an upright screen keeps the viewer above the panel, as
// wide as the screen: the room's layout is for wide screens.
test('in full screen on an upright screen the viewer keeps the width of the screen', () =>
  withTestFaces(shared, { device: { viewport: { width: 600, height: 900 } } }, async (v) => {
    await v.page.getByRole('button', { name: 'Full screen' }).click();
    await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    await enterOrder(v);
    const [viewer, step] = await v.page.evaluate(() => ['viewer', 'order-step'].map((id) =>
      document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(viewer.width >= 0.5 * 600 && step.top >= viewer.bottom, `${JSON.stringify(viewer)}, ${JSON.stringify(step)}`);
  }));

// Phones on their side and upright: the view, the step's words, the
// replay's buttons and the first line of a picked pixel's history all on
// the first screen, in text of 14 CSS px at least on a phone on its side;
// upright, the view stays where it is as the words change. Upright, the
// last step's counts take the history's room (tested below): the pixel is
// picked a step before.
const phones = [
  ['844 x 390', { ...devices['iPhone 13 landscape'], viewport: { width: 844, height: 390 } }],
  ['915 x 412', { ...devices['Pixel 7 landscape'], viewport: { width: 915, height: 412 } }],
  ['667 x 375', devices['iPhone 8 landscape']],
  ['320 x 568', devices['iPhone SE']],
  ['412 x 915, upright', devices['Pixel 7']],
];
for (const [name, device] of phones) {
  test(`a ${name} phone shows the view, the step's words, the replay's buttons and the history on the first screen`, () =>
    withTestFaces(shared, { device, focus: false }, async (v) => {
      const viewerTop = () => v.page.evaluate(() => document.getElementById('viewer').getBoundingClientRect().top);
      await v.page.getByRole('button', { name: 'Drawing order' }).tap();
      await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
      await v.page.getByRole('button', { name: 'Pause', exact: true }).tap();
      // Upright, the words of every step take the same room.
      const tops = [await viewerTop()];
      const sideOn = device.viewport.width > device.viewport.height;
      for (let at = 1; at < (sideOn ? 12 : 11); ++at) {
        await v.page.getByRole('button', { name: 'Next', exact: true }).tap();
        tops.push(await viewerTop());
      }
      const centre = await v.at(cx, cy);
      await v.page.touchscreen.tap(centre.x, centre.y);
      await v.page.locator('#history-list li').first().waitFor();
      tops.push(await viewerTop());
      const seen = await v.page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect().toJSON();
        const first = document.querySelector('#history-list li');
        const newest = box(document.querySelector('#history-list li[aria-current]'));
        document.getElementById('history').scrollTop = 0;
        return { newest, width: innerWidth, height: innerHeight, scroll: [scrollX, scrollY],
                 boxes: Object.fromEntries(['viewer', 'order-step', 'order-back', 'order-play', 'order-next',
                   'order-leave', 'history'].map((id) => [id, box(document.getElementById(id))])),
                 first: box(first),
                 sizes: ['order-step', 'order-next', 'how', 'history-head'].map((id) =>
                   parseFloat(getComputedStyle(document.getElementById(id)).fontSize))
                   .concat(parseFloat(getComputedStyle(first).fontSize)) };
      });
      assert.deepEqual(seen.scroll, [0, 0]);
      for (const [id, b] of Object.entries(seen.boxes))
        assert.ok(b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= seen.width && b.bottom <= seen.height,
          `${name}: ${id} at ${JSON.stringify(b)}`);
      // The history's lines show in its box, itself on the screen: the
      // newest step's, and the first when the box is scrolled to its top.
      const history = seen.boxes.history;
      for (const [which, line] of [['newest', seen.newest], ['first', seen.first]])
        assert.ok(line.top >= history.top - 0.5 && line.top + 14 <= history.bottom, `${name}: the history's ${which} ` +
          `line at ${JSON.stringify(line)} in ${JSON.stringify(history)}`);
      const step = seen.boxes['order-step'], view = seen.boxes.viewer;
      assert.ok(step.left >= view.right || step.top >= view.bottom, `${name}: the words cover the view`);
      // The panel takes no more than it needs: the viewer keeps most of the
      // screen's narrower side.
      assert.ok(view.width >= 0.55 * Math.min(seen.width, seen.height), `${name}: the viewer is ${view.width} px`);
      if (sideOn)
        assert.ok(seen.sizes.every((size) => size >= 14), `${name}: text of ${seen.sizes} px`);
      else
        assert.ok(tops.every((top) => Math.abs(top - tops[0]) <= 0.5), `${name}: the viewer's top at ${tops}`);
    }));
}

// Upright, the last step's words are whole: no box scrolls or clips them,
// and the viewer, held at its size and place, leaves them the screen. The
// longest words the lesson says: two cubes crossing, their faces sorted, and
// two cubes overlapping in two passes, with the turn's words.
const upright = [
  ['360 x 640', { ...devices['Galaxy S5'], viewport: { width: 360, height: 640 } }],
  ['390 x 664', devices['iPhone 13']],
  ['412 x 839', devices['Pixel 7']],
];
for (const [name, device] of upright) {
  test(`on an upright ${name} phone the last step's words are whole on the screen, the viewer where it was`, () =>
    withTestFaces(shared, { device, focus: false }, async (v) => {
      await v.page.getByRole('button', { name: 'Drawing order' }).tap();
      await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
      await v.page.getByRole('button', { name: 'Pause', exact: true }).tap();
      const seen = () => v.page.evaluate(() => {
        const step = document.getElementById('order-step');
        // Every box around the words that could cut them.
        const clipping = [];
        for (let e = step; e; e = e.parentElement) {
          const style = getComputedStyle(e);
          const b = e.getBoundingClientRect(), w = step.getBoundingClientRect();
          if (style.overflowY !== 'visible' && e !== document.documentElement && e !== document.body &&
              (w.bottom > b.bottom + 0.5 || e.scrollHeight > e.clientHeight + 1))
            clipping.push(e.id || e.tagName);
        }
        return { clipping, words: step.textContent, box: step.getBoundingClientRect().toJSON(),
                 height: innerHeight, viewer: document.getElementById('viewer').getBoundingClientRect().toJSON() };
      });
      const before = await seen();
      for (const [scene, how, counts] of [['crossing', 'sortedFaces', 2], ['twoCubes', 'passes', 2]]) {
        await v.page.selectOption('#scene', scene);
        await v.page.selectOption('#how', how);
        await v.page.locator('#order-step').focus();
        await v.page.keyboard.press('End');
        await v.page.locator('#order-step').getByText(/^Step (\d+) of \1\./).waitFor();
        const last = await seen();
        // The counts said: how many differ and by how much, and where order errors are.
        assert.ok((last.words.match(/\d+ pixels/g) || []).length >= counts, last.words);
        assert.deepEqual(last.clipping, [], `${name}, ${scene}: the words cut by ${last.clipping}`);
        assert.ok(last.box.top >= 0 && last.box.bottom <= last.height,
          `${name}, ${scene}: the words from ${last.box.top} to ${last.box.bottom} of ${last.height} px`);
        assert.deepEqual([last.viewer.top, last.viewer.width], [before.viewer.top, before.viewer.width],
          `${name}, ${scene}: the viewer moved`);
      }
    }));
}

// On a phone on its side the commands give the panel their place, but for
// Copy link and Full screen, which the panel scrolls to after its history.
for (const [name, device] of [['844 x 390', phones[0][1]], ['667 x 375', phones[2][1]]]) {
  test(`on a ${name} phone on its side Copy link is reached in the drawing order, and copies`, () =>
    withTestFaces(shared, { device, focus: false }, async (v) => {
      await v.page.getByRole('button', { name: 'Drawing order' }).tap();
      await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
      await v.page.selectOption('#scene', 'twoCubes');
      await v.page.locator('#order-step').focus();
      await v.page.keyboard.press('End');
      assert.equal(await v.page.locator('#commands button[data-key="t"]').isVisible(), false);
      // The tap scrolls the panel to it, and lands on it, not on what might cover it.
      await v.page.getByRole('button', { name: 'Copy link' }).tap();
      await v.page.locator('#link-said').getByText(/^The (link to this view is copied|browser did not let the page copy the link; it is in the address bar): .*#.*scene=twoCubes/)
        .waitFor();
      const [copy, viewer, ...panel] = await v.page.evaluate(() => ['copy-link', 'viewer', 'order-controls',
        'order-step', 'how-line', 'history'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
      assert.ok(copy.left >= viewer.right && copy.top >= 0 && copy.bottom <= device.viewport.height, JSON.stringify(copy));
      // Nothing of the panel under it.
      for (const b of panel)
        assert.ok(b.bottom <= copy.top + 0.5 || b.top >= copy.bottom - 0.5, `${JSON.stringify(b)} under ${JSON.stringify(copy)}`);
    }));
}

test('on a wide screen the viewer stands in the middle of the space it has', () =>
  withTestFaces(shared, { device: { viewport: { width: 1920, height: 1080 } }, focus: false }, async (v) => {
    const [viewer, space] = await v.page.evaluate(() => ['viewer', 'view'].map((id) =>
      document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(Math.abs((viewer.left + viewer.right) / 2 - (space.left + space.right) / 2) <= 1,
      `${JSON.stringify(viewer)} in ${JSON.stringify(space)}`);
  }));

// A scene of two objects, the cube inside the cube, as a learner follows one
// pixel of it: without the depth test, a blend over a nearer colour names
// the nearer face; through the exact result, the fragments far to near,
// each sum adding up, ending on the colour the screen shows there.
test('in the cube inside the cube a pixel\'s history names a blend over a nearer colour, and through the exact ' +
  'result it ends on the screen\'s colour', () => withTestFaces(shared, { device: laptop }, async (v, e) => {
  await enterOrder(v);
  // The program's cube to its last step first, which makes its exact result.
  await toLast(v);
  await v.page.selectOption('#scene', 'inner');
  await v.page.selectOption('#how', 'noDepth');
  await toLast(v);
  const late = await historyAt(v, cx, cy);
  assertChain(late, 'without the depth test, the centre');
  assert.ok(late.some((line) => /^Step \d+, image \d of the (outer|inner) cube \(a (near|far) side\), depth 0\.\d{4}: blended over a nearer colour \(image \d of the (outer|inner) cube \(a (near|far) side\), step \d+(; .*)? (is|are) nearer here\): source /.test(line.text)),
    late.map((line) => line.text).join('\n'));
  await v.page.selectOption('#how', 'reference');
  await toLast(v);
  const exact = await historyAt(v, cx, cy);
  const last = exact.at(-1).text.match(/^The exact result here: (\d+), (\d+), (\d+)\.$/);
  assert.ok(last, exact.at(-1).text);
  // As the chain reads a frame's read-back, the exact colour is its end.
  exact[exact.length - 1] = { ...exact.at(-1), frame: last.slice(1).map(Number) };
  const end = assertChain(exact, 'the exact result, the centre');
  assert.ok(exact.slice(1, -1).every((line) => /^Layer \d+, /.test(line.text) && line.blend), exact.map((l) => l.text).join('\n'));
  assert.ok(['inner', 'outer'].every((cube) => exact.some((line) => line.text.includes(`of the ${cube} cube`))),
            exact.map((l) => l.text).join('\n'));
  await v.shows(cx, cy, end, e.tolerance);
}));

// The exact result flipped to over a method: a pick then follows the
// picture shown, the exact history far to near, its head naming it, ending
// on the screen's colour; the words put the marks on the method's picture,
// where they are, and flipping back gives the method's history again.
test('with the exact result flipped to, a pick gives the exact history, ending on the screen\'s colour',
  () => withTestFaces(shared, { device: laptop }, async (v, e) => {
    await enterOrder(v);
    await v.page.selectOption('#scene', 'inner');
    await toLast(v);
    assert.match(await words(v), /; they are hatched\. At \d+ pixels .*: order errors, dotted\.$/);
    const method = await historyAt(v, cx, cy);
    assert.match(method.at(-1).text, /^Read back from the frame: /);
    await v.page.keyboard.press('e');
    assert.match(await words(v), /; they are hatched on the method's picture\. At \d+ pixels .*: order errors, dotted on the method's picture\.$/);
    await v.page.waitForFunction(() => /^The exact result here: /.test(
      document.querySelector('#history-list li:last-child')?.textContent));
    const exact = await historyShown(v, cx, cy);
    assert.match(await v.page.locator('#history-head').textContent(),
      /through the exact result, in place of the two culled passes, in /);
    const last = exact.at(-1).text.match(/^The exact result here: (\d+), (\d+), (\d+)\.$/);
    exact[exact.length - 1] = { ...exact.at(-1), frame: last.slice(1).map(Number) };
    const end = assertChain(exact, 'flipped to the exact result, the centre');
    assert.ok(exact.slice(1, -1).every((line) => /^Layer \d+, /.test(line.text)), exact.map((l) => l.text).join('\n'));
    await v.shows(cx, cy, end, e.tolerance);
    // The method's own colour there is another: the flip is what the screen shows.
    assert.ok(method.at(-1).frame);
    assert.notDeepEqual(end, method.at(-1).frame);
    assert.equal(await v.page.locator('#history-list li[aria-current]').textContent(), exact.at(-1).text);
    await v.page.keyboard.press('e');
    await v.page.waitForFunction(() => /^Read back from the frame: /.test(
      document.querySelector('#history-list li:last-child')?.textContent));
  }));

// Where the page says no pixel differs, the exact result flipped to changes
// no pixel of the screen: at a 747 buffer (a laptop) and at a ratio of 2,
// the program's cube in two passes and the cube inside the cube in the
// nested order, each at its last step, the screen read in device pixels.
for (const [name, device] of [['a laptop', laptop],
  ['a pixel ratio of 2', { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 }]]) {
  test(`on ${name}, flipping to the exact result where no pixel differs changes no pixel of the screen`, () =>
    withTestFaces(shared, { device }, async (v) => {
      await enterOrder(v);
      const side = await v.page.evaluate(() => document.getElementById('viewer').width);
      assert.ok(side !== 640 && side > 700, `a ${side} buffer`);
      const screen = async () => {
        const box = await v.page.locator('#viewer').boundingBox();
        return decodePng(await v.page.screenshot({ clip: box, scale: 'device' }));
      };
      for (const [scene, how] of [['program', 'passes'], ['inner', 'nested']]) {
        await v.page.selectOption('#scene', scene);
        await v.page.selectOption('#how', how);
        await v.page.keyboard.press('End');
        assert.match(await words(v), /Here no pixel of the window differs from the exact result by more than 1/);
        const method = await screen();
        await v.page.keyboard.press('e');
        assert.equal(await v.page.locator('#flip').getAttribute('aria-pressed'), 'true');
        let changed;
        for (const end = Date.now() + limit(5000); Date.now() < end;) {
          const exact = await screen();
          changed = 0;
          for (let i = 0; i < exact.data.length; i += exact.channels)
            changed += [0, 1, 2].some((k) => Math.abs(exact.data[i + k] - method.data[i + k]) > 1) ? 1 : 0;
          if (changed === 0)
            break;
          await v.page.waitForTimeout(100);
        }
        assert.equal(changed, 0, `${scene}, ${how}: screen pixels the flip changed, of ${method.width} × ${method.height}`);
        await v.page.keyboard.press('e');
      }
    }));
}

// Lone differing pixels, where a class can find them: said with their
// window pixels and where they lie, each marked whole on the marks' canvas
// (which has the window's pixels) and ringed.
test('a few differing pixels are said where they lie, and each is marked whole', async () => {
  const v = await openPage(shared.browser, shared.server.origin,
                           { device: laptop, url: `${shared.server.origin}/#how=noDepth&step=12&turn=30,-40` });
  try {
    await v.page.locator('#order-step').getByText(/^Step 12 of 12\./).waitFor();
    const said = await words(v);
    const m = said.match(/ (\d+) pixels? of the window differs? from the exact result by more than 1 in a channel, by at most \d+, marked: (.*)\. (No fragment|At \d+ pixels? a fragment)/);
    assert.ok(m, said);
    const places = [...m[2].matchAll(/pixel (\d+), (\d+), (at an edge where (two|\d+) faces meet|at the edge of a face|inside a face)/g)];
    assert.equal(places.length, Number(m[1]), said);
    assert.ok(places.length >= 1 && places.length <= 5, said);
    const colours = await v.page.evaluate((at) => {
      const canvas = document.getElementById('differs');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return { side: canvas.width, at: at.map(([x, y]) => Array.from(data.slice((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4))) };
    }, places.map((p) => [Number(p[1]), Number(p[2])]));
    assert.equal(colours.side, 640);
    for (const [k, colour] of colours.at.entries())
      assert.deepEqual(colour, [255, 0, 255, 255], `${places[k][0]}`);
    assert.ok(await v.page.locator('#differs').isVisible());
    assertClean(v);
  } finally {
    await v.close();
  }
});

// A phone on its side: the choosers keep their labels and their whole names
// (each as wide as its own longest choice), the viewer as high as before,
// and a picked pixel's first blend is on the first screen, in its box.
for (const [name, device] of phones.slice(0, 2)) {
  test(`on a ${name} phone on its side the choosers keep their names and a history's first blend is on the screen`,
    async () => {
      const v = await openPage(shared.browser, shared.server.origin,
                               { device, url: `${shared.server.origin}/#scene=inner&how=nested&step=1&pixel=320,320` });
      try {
        await v.page.locator('#history-list li').first().waitFor();
        const seen = await v.page.evaluate(() => {
          const box = (element) => element.getBoundingClientRect().toJSON();
          // A chooser's own width, as wide as its longest choice: a copy of
          // it, out of the layout.
          const natural = (select) => {
            const copy = select.cloneNode(true);
            copy.removeAttribute('id');
            copy.style.cssText = 'position: absolute; visibility: hidden; flex: none; width: auto;';
            select.parentElement.append(copy);
            const width = copy.getBoundingClientRect().width;
            copy.remove();
            return width;
          };
          const choosers = ['scene', 'how'].map((id) => {
            const select = document.getElementById(id);
            return { id, width: box(select).width, natural: natural(select),
                     label: box(document.querySelector(`label[for="${id}"]`)).width };
          });
          const blend = [...document.querySelectorAll('#history-list li')].find((li) => / source \d+, \d+, \d+ with /.test(li.textContent));
          return { choosers, blend: box(blend), history: box(document.getElementById('history')),
                   viewer: box(document.getElementById('viewer')), height: innerHeight };
        });
        for (const c of seen.choosers) {
          assert.ok(c.width >= c.natural - 0.5, `${name}: ${c.id} is ${c.width} px of its ${c.natural}`);
          assert.ok(c.label > 20, `${name}: the ${c.id} label is ${c.label} px wide`);
        }
        assert.ok(seen.blend.top >= seen.history.top - 0.5 && seen.blend.top + 14 <= seen.history.bottom &&
                  seen.history.bottom <= seen.height, `${name}: ${JSON.stringify(seen)}`);
        assert.ok(seen.viewer.height >= 0.85 * seen.height, `${name}: the viewer ${seen.viewer.height} px high`);
        assertClean(v);
      } finally {
        await v.close();
      }
    });
}

// The keyboard alone: with no pixel picked yet, an arrow key in the history
// picks the screen's middle pixel, as the start of a walk across it.
// A press picks; the pointer moving over the view after it, or let go
// elsewhere, moves nothing.
test('a pick stays where it was pressed as the pointer moves on over the view and is let go', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await enterOrder(v);
    const picked = await historyAt(v, 300, 300);
    for (const [x, y] of [[200, 250], [420, 380]]) {
      const at = await v.at(x + 0.5, y + 0.5);
      await v.page.mouse.move(at.x, at.y, { steps: 4 });
    }
    const head = () => v.page.locator('#history-head').textContent().then(parseHead);
    assert.deepEqual((await head()).buffer, picked.head.buffer);
    await v.page.mouse.down();
    const elsewhere = await v.at(100.5, 100.5);
    await v.page.mouse.move(elsewhere.x, elsewhere.y, { steps: 4 });
    await v.page.mouse.up();
    // The press picks where it went down, and that alone.
    const pressed = (await historyShown(v, 420, 380)).head.buffer;
    assert.deepEqual((await head()).buffer, pressed);
    assert.notDeepEqual(pressed, picked.head.buffer);
  }));

test('an arrow key in the history with nothing picked picks the middle of the screen', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    await enterOrder(v);
    const side = await v.page.evaluate(() => document.getElementById('viewer').width);
    await v.page.locator('#history').focus();
    await v.page.keyboard.press('ArrowRight');
    await v.page.locator('#history-head').getByText(new RegExp(`^Pixel ${side >> 1}, ${side >> 1} of the ${side} × ${side} drawing buffer`)).waitFor();
    await v.page.keyboard.press('ArrowRight');
    await v.page.locator('#history-head').getByText(new RegExp(`^Pixel ${(side >> 1) + 1}, ${side >> 1} of the `)).waitFor();
  }));
