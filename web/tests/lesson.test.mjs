// The drawing order as a lesson that holds pixel by pixel: each step's
// counts (covered, culled, passed the depth test) against a count made here
// from GL's own definitions; each step's face outlined where it lies; one
// pixel's history ending on the colour the frame holds; the contrasts; and
// the replay in full screen and on phones.
import { limit, openPage, useBrowser, withTestFaces } from './harness.mjs';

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
function frameOf({ transparency = true, clockwise = false }, list = 'program') {
  const sides = (cull) => table.map((_, i) => ({ image: i + 1, cull, blend: transparency, depth: true, clockwise }));
  let draws = transparency ? [...sides('front'), ...sides('back')] : sides(null);
  if (list === 'onePass')
    draws = sides(null).map((d) => ({ ...d, blend: true }));
  if (list === 'noDepth')
    draws = draws.map((d) => ({ ...d, depth: false }));
  return draws;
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
    const corners = table[draw.image - 1].map((p) => project(p, view));
    // Twice the signed area with y up: positive where they run counter-clockwise.
    let area = 0;
    for (let i = 0; i < 4; ++i) {
      const [ax, ay] = corners[i], [bx, by] = corners[(i + 1) % 4];
      area += ax * -by - bx * -ay;
    }
    const frontFacing = (area > 0) !== draw.clockwise;
    const culled = draw.cull === 'front' ? frontFacing : draw.cull === 'back' ? !frontFacing : false;
    // The depth over the window, a plane through three corners.
    const [p, q, r] = corners;
    const det = (q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]);
    const dzdx = ((q[2] - p[2]) * (r[1] - p[1]) - (r[2] - p[2]) * (q[1] - p[1])) / det;
    const dzdy = ((r[2] - p[2]) * (q[0] - p[0]) - (q[2] - p[2]) * (r[0] - p[0])) / det;
    const sign = Math.sign(area);
    const inside = (x, y) => corners.every((a, i) => {
      const b = corners[(i + 1) % 4];
      return sign * ((b[0] - a[0]) * -(y - a[1]) - -(b[1] - a[1]) * (x - a[0])) > 0;
    });
    const xs = corners.map((c) => c[0]), ys = corners.map((c) => c[1]);
    const counts = { covered: 0, kept: 0, passed: 0, nearer: new Map(), perimeter: 0 };
    for (let i = 0; i < 4; ++i)
      counts.perimeter += Math.hypot(corners[(i + 1) % 4][0] - corners[i][0], corners[(i + 1) % 4][1] - corners[i][1]);
    for (let py = Math.max(0, Math.floor(Math.min(...ys))); py < Math.min(640, Math.ceil(Math.max(...ys))); ++py)
      for (let px = Math.max(0, Math.floor(Math.min(...xs))); px < Math.min(640, Math.ceil(Math.max(...xs))); ++px) {
        const x = px + 0.5, y = py + 0.5;
        if (area === 0 || !inside(x, y))
          continue;
        const z = p[2] + dzdx * (x - p[0]) + dzdy * (y - p[1]);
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

// A step's counts, from its words.
function countsSaid(words) {
  const number = (pattern) => Number(words.match(pattern)?.[1]);
  if (/covers no pixel/.test(words))
    return { covered: 0, kept: 0, passed: 0 };
  if (/so culled: it adds none of its/.test(words))
    return { covered: number(/none of its (\d+) pixel/), kept: 0, passed: 0 };
  if (/rejected all/.test(words)) {
    const kept = number(/rejected all (\d+) pixel/);
    return { covered: kept, kept, passed: 0 };
  }
  const some = words.match(/rejected (\d+) of its (\d+) pixels?, .*the other (\d+),/);
  if (some)
    return { covered: Number(some[2]), kept: Number(some[2]), passed: Number(some[3]) };
  const all = number(/what was there: (\d+) pixel/);
  return { covered: all, kept: all, passed: all };
}
const nearerSaid = (words) => [...words.matchAll(/, step (\d+),/g)].map((m) => Number(m[1]));

async function enterOrder(v) {
  await v.page.getByRole('button', { name: 'Drawing order' }).click();
  await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
  await v.page.getByRole('button', { name: 'Pause', exact: true }).click();
}
const words = (v) => v.page.locator('#order-step').textContent();
async function eachStep(v, body) {
  const steps = Number((await words(v)).match(/ of (\d+)\./)[1]);
  for (let at = 1; at <= steps; ++at) {
    await body(at, await words(v));
    if (at < steps)
      await v.page.getByRole('button', { name: 'Next', exact: true }).click();
  }
  return steps;
}
const turned = [...Array(6).fill('ArrowRight'), ...Array(4).fill('ArrowDown')];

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
const lists = [['program', ''], ['onePass', ', one blended pass, nothing culled'], ['noDepth', ', the depth test off']];

for (const [name, keys, view, modes] of frames) {
  test(`each step's counts are the GL's, and its words say them: ${name}`, () =>
    withTestFaces(shared, { device: laptop }, async (v) => {
      for (const key of keys)
        await v.page.keyboard.press(key);
      await enterOrder(v);
      // The contrasts on two frames; every frame's own.
      for (const [list, which] of name.startsWith('turned 30') || name.includes("'f'") ? lists : [lists[0]]) {
        await v.page.selectOption('#what-if', list);
        const want = countFrame(frameOf(modes, list), view);
        const steps = await eachStep(v, async (at, said) => {
          const got = countsSaid(said), w = want[at - 1];
          const near = (a, b) => Math.abs(a - b) <= 4 + w.perimeter / 2;
          for (const key of ['covered', 'kept', 'passed'])
            assert.ok(near(got[key], w[key]), `${name}${which}, step ${at}: ${key} ${got[key]}, want about ` +
              `${w[key]}: ${said}`);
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
      assert.match(said[at - 1], /: image \d \(a far side\), drawn, but the depth test rejected all \d+ pixels of it: /);
      assert.match(said[at - 1], /image 1 \(a near side\), step 1, drawn before it, is nearer there\.$/);
    }
    // One word for each thing: the winding's words never name a side.
    for (const text of said) {
      assert.doesNotMatch(text, /front side|back side|front faces|back faces/);
      assert.match(text, /\((?:counter-)?clockwise on the screen\)/);
    }
  }));

// The step's face, outlined where GL's matrices put its corners, in their
// order; dashed where the step was culled.
test('each step outlines its face, corner by corner, dashed where it was culled', () =>
  withTestFaces(shared, { device: laptop }, async (v) => {
    for (const key of turned)
      await v.page.keyboard.press(key);
    await enterOrder(v);
    const outline = () => v.page.evaluate(() => {
      const line = document.getElementById('outline');
      return { points: line.getAttribute('points').split(' ').map((p) => p.split(',').map(Number)),
               dashed: getComputedStyle(line).strokeDasharray !== 'none',
               shown: document.getElementById('outline').getBoundingClientRect().width > 0 };
    });
    const want = countFrame(frameOf({}), { x: 20, y: 30 });
    await eachStep(v, async (at) => {
      const got = await outline(), w = want[at - 1];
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
    await v.page.getByRole('button', { name: 'Leave' }).click();
    assert.ok(await v.page.locator('#marks').isHidden());
  }));

// One pixel's history, from its words: the clear colour, each step that
// covers it (its blend's numbers and the colour after it), and the frame's.
async function historyAt(v, x, y) {
  const point = await v.at(x + 0.5, y + 0.5);
  await v.page.mouse.click(point.x, point.y);
  return historyShown(v, x, y);
}
async function historyShown(v, x, y) {
  await v.page.locator('#history-head').getByText(`Pixel ${x}, ${y} of`).waitFor();
  const items = await v.page.locator('#history-list li').allTextContents();
  const colour = (text) => text.split(', ').map(Number);
  return items.map((text) => {
    const blend = text.match(/source (\d+, \d+, \d+) with alpha ([\d.]+) \(\d+ of 255\), over (\d+, \d+, \d+): (.*); after it, (\d+, \d+, \d+)\.$/);
    return {
      text,
      cleared: text.match(/^Cleared to (\d+, \d+, \d+)\.$/)?.[1] && colour(text.match(/^Cleared to (.*)\.$/)[1]),
      frame: text.match(/^Read back from the frame: (.*)\.$/)?.[1] && colour(text.match(/frame: (.*)\.$/)[1]),
      blend: blend && { source: colour(blend[1]), alpha: Number(blend[2]), over: colour(blend[3]),
                        sums: [...blend[4].matchAll(/= (\d+)/g)].map((m) => Number(m[1])), after: colour(blend[5]) },
      stays: text.match(/the colour stays (\d+, \d+, \d+)\.$/)?.[1] && colour(text.match(/stays (.*)\.$/)[1]),
    };
  });
}
// The chain holds: each step starts from the colour before it, a blend's sums
// are the formula's and the GL's (to 1 a channel), and it ends on the
// colour the frame holds.
function assertChain(history, where) {
  const close = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 1);
  assert.ok(history[0].cleared, `${where}: ${history[0].text}`);
  let colour = history[0].cleared;
  for (const step of history.slice(1, -1)) {
    if (step.blend) {
      assert.deepEqual(step.blend.over, colour, `${where}: ${step.text}`);
      const a = step.blend.alpha;
      const formula = step.blend.source.map((s, k) => s * a + colour[k] * (1 - a));
      assert.ok(close(step.blend.sums, formula), `${where}: sums ${step.blend.sums}, formula ${formula}`);
      assert.ok(close(step.blend.after, step.blend.sums), `${where}: ${step.text}`);
      colour = step.blend.after;
    } else {
      assert.deepEqual(step.stays, colour, `${where}: ${step.text}`);
    }
  }
  const last = history.at(-1);
  assert.ok(last.frame && close(last.frame, colour), `${where}: the chain ends on ${colour}; ${last.text}`);
  return colour;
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
      const cursor = await v.page.evaluate(() => {
        const box = document.getElementById('cursor-box');
        return { hidden: box.getBoundingClientRect().width === 0, x: Number(box.getAttribute('x')),
                 y: Number(box.getAttribute('y')) };
      });
      assert.ok(!cursor.hidden && Math.abs(cursor.x - (x - 3.5)) < 0.01 && Math.abs(cursor.y - (y - 3.5)) < 0.01,
        `${name}: the mark at ${JSON.stringify(cursor)}`);
      if (name === 'a pixel outside the cube')
        assert.equal(history.length, 2, `${name}: no step covers it`);
      if (name.startsWith('the centre')) {
        // In the digit the near side's texel is opaque white.
        const near = history.find((h) => h.blend && h.text.includes('image 1 (a near side)'));
        assert.deepEqual([...near.blend.source, near.blend.alpha], [255, 255, 255, 1], near.text);
        assert.deepEqual(colour, [255, 255, 255]);
      }
    }
    // Picked and moved by the keyboard: the history takes the arrow keys.
    await historyAt(v, 300, 300);
    await v.page.locator('#history').focus();
    await v.page.keyboard.press('ArrowRight');
    await v.page.keyboard.press('Shift+ArrowDown');
    await v.page.locator('#history-head').getByText('Pixel 301, 310 of').waitFor();
    assertChain(await historyShown(v, 301, 310), 'moved by the keys');
    assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'order');
  } finally {
    await v.close();
  }
});

// The contrasts on the uniform test faces, by analytic colours at the
// centre: the blend formula in the program's own face order.
test("'What if…' replays one blended pass without culling, and the frame without the depth test, marking " +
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
    await v.page.selectOption('#what-if', 'onePass');
    assert.match(await words(v), /^Step 1 of 6\. The one pass, which culls nothing: image 1 \(a near side\), drawn and blended/);
    await v.page.getByRole('button', { name: 'Next', exact: true }).click();
    assert.match(await words(v), /^Step 2 of 6\. .*image 2 \(a far side\), drawn, but the depth test rejected all .*image 1 \(a near side\), step 1,/);
    await toEnd();
    // Between the marks' lines, which hatch every sixth diagonal.
    await v.shows(cx, cy - 1, e.clockwise, e.tolerance);
    const differing = Number((await words(v)).match(/ (\d+) pixels of the window come out otherwise/)[1]);
    assert.ok(differing > 100000, await words(v));
    assert.ok(await v.page.locator('#differs').isVisible());
    const history = assertChain(await historyAt(v, cx, cy), 'one pass, the centre');
    assert.ok(history.every((c, k) => Math.abs(c - e.front[k] * opacity) <= e.tolerance), `${history}`);
    // The depth test off changes nothing while the far sides come first...
    await v.page.selectOption('#what-if', 'noDepth');
    await toEnd();
    assert.match(await words(v), / 0 pixels of the window come out otherwise/);
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    // ...and the program's own frame is the live one.
    await v.page.selectOption('#what-if', 'program');
    await toEnd();
    await v.shows(cx, cy, e.twoPasses, e.tolerance);
    assert.ok(await v.page.locator('#differs').isHidden());
    await v.page.getByRole('button', { name: 'Leave' }).click();
    await v.shows(cx, cy, e.twoPasses, e.tolerance);

    // After 'f' without the depth test the far side lands over the near one.
    await v.focus();
    await v.page.keyboard.press('f');
    await enterOrder(v);
    await v.page.selectOption('#what-if', 'noDepth');
    await toEnd();
    const farOverNear = e.clockwise.map((c, k) => e.backAlone[k] + c * (1 - opacity));
    await v.shows(cx, cy - 1, farOverNear, e.tolerance + 1);
    assert.doesNotMatch(await words(v), / 0 pixels of the window/);
    // Leaving returns the live view, in the program's modes as they were.
    await v.page.getByRole('button', { name: 'Leave' }).click();
    await v.shows(cx, cy, e.clockwise, e.tolerance);
    assert.equal(await v.page.getByRole('button', { name: 'Clockwise is front-facing f' }).getAttribute('aria-pressed'),
      'true');
  }));

test('in full screen the replay keeps its words and controls, large, and takes its keys; Play says Pause while it plays',
  () => withTestFaces(shared, { device: { viewport: { width: 1920, height: 1080 } } }, async (v) => {
    await enterOrder(v);
    await v.page.getByRole('button', { name: 'Full screen' }).click();
    await v.page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    const seen = await v.page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const shown = (id) => {
        const b = box(id);
        return b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= innerHeight;
      };
      return { shown: ['order-step', 'order-back', 'order-play', 'order-next', 'order-leave', 'viewer'].filter(shown),
               size: parseFloat(getComputedStyle(document.getElementById('order-step')).fontSize),
               buttons: parseFloat(getComputedStyle(document.getElementById('order-next')).fontSize) };
    });
    assert.deepEqual(seen.shown, ['order-step', 'order-back', 'order-play', 'order-next', 'order-leave', 'viewer']);
    assert.ok(seen.size >= 24 && seen.buttons >= 24, JSON.stringify(seen));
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
    assert.equal(await v.page.evaluate(() => document.fullscreenElement?.id), 'stage');
    await v.page.keyboard.press('Escape');
    await v.page.waitForFunction(() => !document.fullscreenElement);
    assert.equal(await v.page.evaluate(() => document.body.dataset.life), 'order');
  }));

// Phones on their side and upright: the view, the step's words and the
// replay's buttons all on the first screen, after a pixel is picked too.
const phones = [
  ['844 x 390', { ...devices['iPhone 13 landscape'], viewport: { width: 844, height: 390 } }],
  ['915 x 412', { ...devices['Pixel 7 landscape'], viewport: { width: 915, height: 412 } }],
  ['667 x 375', devices['iPhone 8 landscape']],
  ['320 x 568', devices['iPhone SE']],
  ['412 x 915, upright', devices['Pixel 7']],
];
for (const [name, device] of phones) {
  test(`a ${name} phone shows the view, the step's words and the replay's buttons on the first screen`, () =>
    withTestFaces(shared, { device, focus: false }, async (v) => {
      await v.page.getByRole('button', { name: 'Drawing order' }).tap();
      await v.page.locator('#order-step').getByText(/^Step \d+ of/).waitFor();
      await v.page.getByRole('button', { name: 'Pause', exact: true }).tap();
      await v.page.getByRole('button', { name: 'Next', exact: true }).tap();
      const centre = await v.at(cx, cy);
      await v.page.touchscreen.tap(centre.x, centre.y);
      await v.page.locator('#history-list li').first().waitFor();
      const seen = await v.page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { width: innerWidth, height: innerHeight, scroll: [scrollX, scrollY],
                 boxes: Object.fromEntries(['viewer', 'order-step', 'order-back', 'order-play', 'order-next',
                   'order-leave'].map((id) => [id, box(id)])) };
      });
      assert.deepEqual(seen.scroll, [0, 0]);
      for (const [id, b] of Object.entries(seen.boxes))
        assert.ok(b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= seen.width && b.bottom <= seen.height,
          `${name}: ${id} at ${JSON.stringify(b)}`);
      const step = seen.boxes['order-step'], view = seen.boxes.viewer;
      assert.ok(step.left >= view.right || step.top >= view.bottom, `${name}: the words cover the view`);
      // The panel takes no more than it needs: the viewer keeps most of the
      // screen's narrower side.
      assert.ok(view.width >= 0.55 * Math.min(seen.width, seen.height), `${name}: the viewer is ${view.width} px`);
    }));
}

test('on a wide screen the viewer stands in the middle of the space it has', () =>
  withTestFaces(shared, { device: { viewport: { width: 1920, height: 1080 } }, focus: false }, async (v) => {
    const [viewer, space] = await v.page.evaluate(() => ['viewer', 'view'].map((id) =>
      document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(Math.abs((viewer.left + viewer.right) / 2 - (space.left + space.right) / 2) <= 1,
      `${JSON.stringify(viewer)} in ${JSON.stringify(space)}`);
  }));
