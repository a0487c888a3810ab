// The lesson's words from its counts, without a browser: what a step says the
// GL did, the verdict at a method's last step, the turn's words, the exact
// result's layers, and a pixel's history with its sums, each checked against
// sentences and numbers written out here.
import { exactLines, historyLines, layerText, noDepthWritesText, sideName, stepText, turnText, verdictText } from '../lesson/words.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const near1 = { image: 1, near: true };
const far2 = { image: 2, near: false };
// A step as describe.js gives it: the second pass of two, culling back-facing
// drawings, drawing a near side.
const step = (counts) => ({ pass: 2, passes: 2, culls: 'back-facing', frontWinding: 'counter-clockwise', depth: true,
                            image: 1, near: true, object: null, frontFacing: true, culled: false, blend: true,
                            covered: 100, kept: 100, passed: 100, changed: 100, nearer: [], ...counts });

test('a step says what the GL did with its drawing, by its counts', () => {
  const head = 'Step 3 of 12. Pass 2 of 2, which culls the back-facing drawings (clockwise on the screen): ' +
    'image 1 (a near side), ';
  const cases = [
    [{ covered: 0, kept: 0, passed: 0, changed: 0, culled: true, frontFacing: false },
      'back-facing, so culled; it covers no pixel of the window.'],
    [{ covered: 0, kept: 0, passed: 0, changed: 0 }, 'it covers no pixel of the window.'],
    [{ kept: 0, passed: 0, changed: 0, culled: true, frontFacing: false },
      'back-facing, so culled: it adds none of its 100 window pixels.'],
    [{ covered: 1, kept: 0, passed: 0, changed: 0, culled: true, frontFacing: false },
      'back-facing, so culled: it adds none of its 1 window pixel.'],
    [{}, 'drawn and blended over what was there: 100 window pixels.'],
    [{ changed: 60 }, 'drawn and blended over what was there: 100 window pixels (60 of them changed colour).'],
    [{ blend: false }, 'drawn opaque, covering what was there: 100 window pixels.'],
    [{ passed: 0, changed: 0, nearer: [{ ...far2, step: 1 }] },
      'drawn, but the depth test rejected all 100 window pixels of it: image 2 (a far side), step 1, drawn ' +
      'before it, is nearer there.'],
    [{ passed: 40, changed: 40, nearer: [{ ...far2, step: 1 }, { image: 4, near: false, step: 2 }] },
      'drawn, but the depth test rejected 60 of its 100 window pixels, where image 2 (a far side), step 1; and ' +
      'image 4 (a far side), step 2, drawn before it, are nearer; the other 40, blended over what was there.'],
  ];
  for (const [counts, said] of cases)
    assert.equal(stepText(step(counts), 3, 12, null), head + said);
  const cullings = [[null, 'culls nothing'], ['front-facing', 'culls the front-facing drawings (counter-clockwise on the screen)'],
    ['every', 'culls every drawing']];
  for (const [culls, said] of cullings)
    assert.match(stepText(step({ culls }), 1, 1, null), new RegExp(`^Step 1 of 1\\. Pass 2 of 2, which ${said.replace(/[()]/g, '\\$&')}: `));
  assert.match(stepText(step({ depthWrite: false }), 2, 24, null),
    /^Step 2 of 24\. Pass 2 of 2, which culls the back-facing drawings \(clockwise on the screen\), writing no depth: /);
  assert.match(stepText(step({ depth: false, depthWrite: false }), 2, 24, null), /, with the depth test off: /);
  assert.match(stepText(step({ passes: 1, pass: 1, depth: false }), 1, 6, null),
    /^Step 1 of 6\. The one pass, which culls the back-facing drawings \(clockwise on the screen\), with the depth test off: /);
});

test('sides are named by image and place, with their object where a scene has several', () => {
  assert.equal(sideName(near1), 'image 1 (a near side)');
  assert.equal(sideName({ image: 0, near: false }), 'no image (a far side)');
  assert.equal(sideName({ ...far2, object: { name: 'the inner cube', kind: 'cube' } }),
    'image 2 of the inner cube (a far side)');
  assert.equal(sideName({ image: 3, object: { name: 'quad 2', kind: 'quad' } }), 'quad 2 (image 3)');
  assert.equal(sideName({ image: 0, object: { name: 'quad 1', kind: 'quad' } }), 'quad 1 (no image)');
});

test('the verdict at the last step counts what differs and what came late, and where a few pixels lie', () => {
  const none = { differing: 0, largest: 0, orderErrors: 0, late: 0, lone: [] };
  assert.equal(verdictText(none), ' Here no pixel of the window differs from the exact result by more than 1, and ' +
    'no fragment came after a nearer one.');
  assert.equal(verdictText({ differing: 31040, largest: 166, orderErrors: 0, late: 0, lone: null }),
    ' 31040 pixels of the window differ from the exact result by more than 1 in a channel, by at most 166; they ' +
    'are hatched. No fragment came after a nearer one.');
  assert.equal(verdictText({ differing: 0, largest: 1, orderErrors: 1, late: 2, lone: [] }, true),
    ' No pixel of the window differs from the exact result by more than 1. At 1 pixel a fragment came after a ' +
    'nearer one (2 fragments in all): order errors, dotted on the method\'s picture.');
  assert.equal(verdictText({ differing: 2, largest: 180, orderErrors: 3, late: 3,
                             lone: [{ x: 119, y: 465, edges: 2 }, { x: 7, y: 8, edges: 1 }] }),
    ' 2 pixels of the window differ from the exact result by more than 1 in a channel, by at most 180, marked: ' +
    'pixel 119, 465, at an edge where two faces meet; and pixel 7, 8, at the edge of a face. At 3 pixels a ' +
    'fragment came after a nearer one (3 fragments in all): order errors, dotted.');
  assert.equal(verdictText({ differing: 1, largest: 9, orderErrors: 0, late: 0, lone: [{ x: 1, y: 2, edges: 0 }] }, true),
    ' 1 pixel of the window differs from the exact result by more than 1 in a channel, by at most 9, marked on ' +
    'the method\'s picture: pixel 1, 2, inside a face. No fragment came after a nearer one.');
  assert.match(verdictText({ differing: 4, largest: 9, orderErrors: 0, late: 0, lone: [{ x: 1, y: 2, edges: 3 }] }),
    /at an edge where 3 faces meet/);
  // Only the last step says it.
  const v = { differing: 5, largest: 9, orderErrors: 0, late: 0, lone: null };
  assert.doesNotMatch(stepText(step({}), 11, 12, v), /differ/);
  assert.match(stepText(step({}), 12, 12, v), /window pixels\. 5 pixels of the window differ/);
});

test('the turn decides, said from the side the order is wrong and the side it is right', () => {
  assert.equal(turnText('the right cube', 'the right cube'), ' Drawn in a fixed order, the right cube first: from ' +
    'this turn it is the nearer, so the order is wrong here; turned half round, it is the farther, and the same ' +
    'order is right. The turn decides.');
  assert.equal(turnText('the right cube', 'the left cube'), ' Drawn in a fixed order, the right cube first: from ' +
    'this turn it is the farther, so the order is right here; turned half round, it comes nearer, and the same ' +
    'order goes wrong. The turn decides.');
});

test('with no depth written, the words say what that mends, and what it breaks where it does', () => {
  assert.equal(noDepthWritesText(12), ' Writing no depth, no face keeps a later one out, so every face shows; but ' +
    'a farther face drawn after a nearer one is laid over it, as if it were in front.');
  assert.equal(noDepthWritesText(0), ' Writing no depth, no face keeps a later one out, so every face shows, and ' +
    'here none is drawn after a nearer one.');
});

test('the exact result\'s layers count from the farthest, with English ordinals', () => {
  assert.equal(layerText(1, 3, 900), 'Step 1 of 3. The exact result, layer 1 of 3: at each pixel its farthest ' +
    'fragment, blended over the clear: 900 window pixels.');
  assert.equal(layerText(3, 3, 1), 'Step 3 of 3. The exact result, layer 3 of 3: at each pixel its 3rd farthest ' +
    'fragment, blended over the farther ones: 1 window pixel. This is the exact result: every fragment of every ' +
    'face, at every pixel, sorted by depth and blended far to near.');
  const ordinals = { 2: '2nd', 4: '4th', 11: '11th', 12: '12th', 13: '13th', 21: '21st', 22: '22nd', 23: '23rd', 101: '101st', 111: '111th' };
  for (const [k, said] of Object.entries(ordinals))
    assert.match(layerText(Number(k), 200, 5), new RegExp(`its ${said} farthest`));
});

// The sums a learner checks: each weight in 255ths of the source's alpha,
// the result to as many places as it needs to round to the byte printed.
const sum = (s, a, o) => (s * a + o * (255 - a)) / 255;
test('a pixel\'s history sums each blend, rounding as the GL stored it, and ends on the frame', () => {
  const steps = [{ ...far2, blend: true, frontFacing: false }, { ...near1, blend: true, frontFacing: true },
                 { image: 3, near: true, blend: true, frontFacing: true }, { image: 4, near: false, blend: false, frontFacing: false }];
  const source = [40, 200, 60, 80];
  const after = [0, 1, 2].map((k) => Math.round(sum(source[k], 80, 255)));
  const history = {
    cleared: [255, 255, 255], frame: [...after], tie: 0,
    steps: [{ covered: true, kept: true, passed: true, source, after, depth: 0.75 },
            { covered: true, kept: true, passed: false, nearer: [0], depth: 0.9 },
            { covered: true, kept: false, depth: 0.5 },
            { covered: false }],
  };
  const lines = historyLines(history, steps);
  assert.deepEqual(lines.map(([at]) => at), [0, 1, 2, 3, 4]);
  assert.deepEqual(after, [188, 238, 194]);
  assert.equal(lines[0][1], 'Cleared to 255, 255, 255.');
  assert.equal(lines[1][1], 'Step 1, image 2 (a far side), depth 0.7500: source 40, 200, 60 with alpha 80/255, over ' +
    '255, 255, 255: 40 × 80/255 + 255 × 175/255 = 187.55, stored as 188; 200 × 80/255 + 255 × 175/255 = 237.75, ' +
    'stored as 238; 60 × 80/255 + 255 × 175/255 = 193.82, stored as 194; after it, 188, 238, 194.');
  assert.equal(lines[2][1], 'Step 2, image 1 (a near side), depth 0.9000: the depth test rejected it: image 2 (a far ' +
    'side), drawn before it, is nearer here; the colour stays 188, 238, 194.');
  assert.equal(lines[3][1], 'Step 3, image 3 (a near side), depth 0.5000: front-facing, so culled; the colour stays ' +
    '188, 238, 194.');
  assert.equal(lines[4][1], 'Read back from the frame: 188, 238, 194.');
  // Every printed sum, read back from its own numbers, rounds to its byte.
  for (const [, s, a, o, printed, byte] of lines[1][1].matchAll(/(\d+) × (\d+)\/255 \+ (\d+) × \d+\/255 = ([\d.]+), stored as (\d+)/g)) {
    assert.equal(Number(printed).toFixed(2), sum(Number(s), Number(a), Number(o)).toFixed(2));
    assert.equal(Math.round(Number(printed)), Number(byte));
  }
});

test('a history says where the GL stored another byte, a whole sum whole, and a blend over a nearer colour', () => {
  const steps = [{ ...far2, blend: true }, { ...near1, blend: true }];
  const history = {
    cleared: [0, 0, 0], frame: [1, 255, 0], tie: 0.001,
    steps: [{ covered: true, kept: true, passed: true, source: [255, 255, 0, 255], after: [255, 255, 0], depth: 0.2 },
            { covered: true, kept: true, passed: true, source: [0, 255, 0, 128], after: [127, 255, 0], depth: 0.6 }],
  };
  const lines = historyLines(history, steps);
  assert.equal(lines[1][1], 'Step 1, image 2 (a far side), depth 0.2000: source 255, 255, 0 with alpha 255/255, over ' +
    '0, 0, 0: 255 × 255/255 + 0 × 0/255 = 255; 255 × 255/255 + 0 × 0/255 = 255; 0 × 255/255 + 0 × 0/255 = 0; after ' +
    'it, 255, 255, 0.');
  // 255 × 127/255 = 127 exactly; 0 × 128/255 + 255 × 127/255 = 127 for red, stored as 127: and one the GL
  // stored otherwise.
  assert.match(lines[2][1], /^Step 2, image 1 \(a near side\), depth 0\.6000: blended over a nearer colour \(image 2 \(a far side\), step 1 is nearer here\): source 0, 255, 0 with alpha 128\/255, over 255, 255, 0: 0 × 128\/255 \+ 255 × 127\/255 = 127; /);
  assert.match(lines[2][1], /255 × 128\/255 \+ 255 × 127\/255 = 255; 0 × 128\/255 \+ 0 × 127\/255 = 0; after it, 127, 255, 0\.$/);
  const stored = historyLines({ ...history, steps: [history.steps[0], { ...history.steps[1], source: [10, 255, 0, 128], after: [133, 255, 0] }] }, steps);
  // 10 × 128/255 + 255 × 127/255 = 132.02: the nearest byte is 132.
  assert.match(stored[2][1], /10 × 128\/255 \+ 255 × 127\/255 = 132\.02, which the GL stored as 133;/);
});

test('the exact history runs far to near, says a fragment at a layer\'s depth does not count, and ends on the result', () => {
  const lines = exactLines([0, 0, 0], [
    { name: 'image 2 (a far side)', depth: 0.8, colour: [255, 0, 0, 128], blend: true, counts: true, after: [128, 0, 0] },
    { name: 'image 4 (a far side)', depth: 0.8, colour: [0, 0, 255, 128], blend: true, counts: false },
    { name: 'image 1 (a near side)', depth: 0.3, colour: [0, 255, 0, 255], blend: false, counts: true, after: [0, 255, 0] },
  ]);
  assert.deepEqual(lines, [
    [0, 'Cleared to 0, 0, 0.'],
    [1, 'Layer 1, image 2 (a far side), depth 0.8000: source 255, 0, 0 with alpha 128/255, over 0, 0, 0: 255 × ' +
      '128/255 + 0 × 127/255 = 128; 0 × 128/255 + 0 × 127/255 = 0; 0 × 128/255 + 0 × 127/255 = 0; after it, 128, 0, 0.'],
    [1, 'image 4 (a far side), depth 0.8000: at the depth of layer 1, as the depth test sees them, where two faces ' +
      'meet; it does not count.'],
    [2, 'Layer 2, image 1 (a near side), depth 0.3000: source 0, 255, 0, opaque: it covers 128, 0, 0; after it, 0, 255, 0.'],
    [2, 'The exact result here: 0, 255, 0.'],
  ]);
  assert.deepEqual(exactLines([10, 20, 30], []), [[0, 'Cleared to 10, 20, 30.'], [1, 'The exact result here: 10, 20, 30.']]);
});
