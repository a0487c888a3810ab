// The lesson's words from its counts, without a browser: what a step says the
// GL did, the verdict at a method's last step, the turn's words, the exact
// result's layers, a pixel's history with its sums, and the order-independent
// methods' steps, histories and costs, each checked against sentences and
// numbers written out here.
import { costText, exactLines, historyLines, layerText, liveText, noDepthWritesText, peelLines, peelText, sideName,
         stepText, turnText, verdictText, weightedLines, weightedText } from '../lesson/words.js';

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

test('depth peeling says each layer, at the last what the layers leave out, and its history sums under the layers ' +
  'before', () => {
  const clean = { differing: 0, largest: 1, lone: [] };
  assert.equal(peelText({ at: 1, layers: 4, count: 900, depth: 4, beyond: 0, verdict: null, format: 'half' }),
    'Step 1 of 4. Depth peeling, layer 1 of 4: at each pixel the nearest fragment, blended under a clear of alpha 1: ' +
    '900 window pixels got one.');
  assert.equal(peelText({ at: 4, layers: 4, count: 30, depth: 4, beyond: 0, verdict: clean, format: 'half' }),
    'Step 4 of 4. Depth peeling, layer 4 of 4: at each pixel the nearest fragment behind layer 3\'s, tested against ' +
    'its depth, blended under the layers before it: 30 window pixels got one. Counted: at its deepest pixel this ' +
    'scene has 4 fragments; 4 layers peel it whole. No pixel of the window differs from the exact result by more ' +
    'than 1.');
  assert.match(peelText({ at: 2, layers: 2, count: 600, depth: 4, beyond: 120, verdict:
    { differing: 120, largest: 40, lone: null }, format: 'bytes' }), /Counted: at its deepest pixel this scene has 4 fragments; 4 layers peel it whole\. With 2 layers, the 120 window pixels that hold more lose what lies behind the 2nd\. 120 pixels of the window differ from the exact result by more than 1 in a channel, by at most 40; they are hatched\. This engine renders to no float target, so the targets hold bytes/);
  // Red over green at alpha 115/255, over blue: 115; 63.1; 76.9 from the
  // formulas, by hand.
  const red = { name: 'quad 1', depth: 0.25, colour: [255, 0, 0, 115], blend: true, counts: true };
  const green = { name: 'quad 2', depth: 0.5, colour: [0, 255, 0, 115], blend: true, counts: true };
  const lines = peelLines([0, 0, 255], [red, green], 2, [115, 63, 77]).map(([, text]) => text);
  assert.deepEqual(lines, [
    'Cleared to 0, 0, 0 with all (1) of what lies behind still showing.',
    'Layer 1, quad 1, depth 0.2500: source 255, 0, 0 with alpha 115/255, under the layers before: 0.00 + 1.0000 × ' +
    '0.4510 × 255 = 115.00; 0.00 + 1.0000 × 0.4510 × 0 = 0.00; 0.00 + 1.0000 × 0.4510 × 0 = 0.00; what still ' +
    'shows, 1.0000 × (1 − 0.4510) = 0.5490.',
    'Layer 2, quad 2, depth 0.5000: source 0, 255, 0 with alpha 115/255, under the layers before: 115.00 + 0.5490 × ' +
    '0.4510 × 0 = 115.00; 0.00 + 0.5490 × 0.4510 × 255 = 63.14; 0.00 + 0.5490 × 0.4510 × 0 = 0.00; what still ' +
    'shows, 0.5490 × (1 − 0.4510) = 0.3014.',
    'Over the clear colour: 115.00 + 0.3014 × 0 = 115.00; 63.14 + 0.3014 × 0 = 63.14; 0.00 + 0.3014 × 255 = 76.86, ' +
    'stored as 115, 63, 77.',
    'Read back from the screen: 115, 63, 77.',
  ]);
  // With one layer the second is left out.
  assert.equal(peelLines([0, 0, 255], [red, green], 1, [115, 0, 140])[2][1],
               'quad 2, depth 0.5000: behind the last layer, not peeled.');
});

test('weighted blending says its three steps and its error, and its history sums the weights and the composite',
  () => {
    assert.match(weightedText({ at: 1, weight: 'equal', passes: { geometry: 2, screen: 1 }, format: 'half' }),
      /^Step 1 of 3\. Weighted blended transparency, equal weights \(w = 1\): every fragment .* one geometry pass a target, as this engine has no draw buffers\. Shown: the accumulated colour ÷ Σ α × w\.$/);
    assert.equal(weightedText({ at: 3, weight: 'depth', passes: { geometry: 1, screen: 1 }, format: 'half',
                                verdict: { differing: 3, largest: 9, lone: [{ x: 1, y: 2, edges: 0 }] } }),
      'Step 3 of 3. Weighted blended transparency, by depth (w = α × clamp(3000 × (1 − d)³, 0.01, 3000)): the ' +
      'composite, the accumulated colour ÷ Σ α × w, times 1 − revealage, plus the clear colour times the revealage. ' +
      '3 pixels of the window differ from the exact result by more than 1 in a channel, by at most 9, marked: pixel ' +
      '1, 2, inside a face: the method\'s error, not an order\'s, as it has no order.');
    // Red over green at alpha 115/255, over blue, equal weights: the mean
    // colour (127.5, 127.5, 0) times 1 − 0.3014, plus 255 × 0.3014.
    const red = { name: 'quad 1', depth: 0.25, z: -4, colour: [255, 0, 0, 115], blend: true };
    const green = { name: 'quad 2', depth: 0.5, z: -6, colour: [0, 255, 0, 115], blend: true };
    const lines = weightedLines([0, 0, 255], [red, green], 'equal', [89, 89, 77], [115, 63, 77]).map(([, t]) => t);
    assert.deepEqual(lines.slice(2), [
      'Accumulated: 0.4510, 0.4510, 0.0000; Σ α × w = 0.9020.',
      'The revealage, (1 − 0.4510) × (1 − 0.4510) = 0.3014.',
      'The composite: 0.4510 ÷ 0.9020 × 255 × (1 − 0.3014) + 0 × 0.3014 = 89.07; 0.4510 ÷ 0.9020 × 255 × ' +
      '(1 − 0.3014) + 0 × 0.3014 = 89.07; 0.0000 ÷ 0.9020 × 255 × (1 − 0.3014) + 255 × 0.3014 = 76.86, stored as ' +
      '89, 89, 77.',
      'Read back from the screen: 89, 89, 77. The exact result here is 115, 63, 77: 26 from it in the farthest ' +
      'channel, the method\'s error.',
    ]);
    // The weight of distance: 4 from the eye weighs 2.25 times 6.
    const far = weightedLines([0, 0, 255], [red, green], 'distance', [123, 55, 77], [115, 63, 77]);
    const weightOf = (line) => Number(line[1].match(/w (\d+\.\d+)/)[1]);
    assert.ok(Math.abs(weightOf(far[0]) / weightOf(far[1]) - 2.25) < 0.001);
  });

test('a GPU method\'s cost and frame time are said with their units', () => {
  assert.equal(costText({ passes: { geometry: 4, screen: 5 }, targets: 3, bytes: 13392216, width: 747, height: 747 }),
    ' It costs 4 passes over the scene\'s faces, where the program\'s frame takes 2, and 5 passes over the whole ' +
    'buffer, in 3 targets of 12.8 MB at this 747 × 747 buffer.');
  assert.equal(costText({ passes: { geometry: 1, screen: 1 }, targets: 1, bytes: 1048576, width: 2, height: 2 }),
    ' It costs 1 pass over the scene\'s faces, where the program\'s frame takes 2, and 1 pass over the whole buffer, ' +
    'in 1 target of 1.0 MB at this 2 × 2 buffer.');
  assert.match(liveText(24.06, 1.44), / in 24\.1 ms a frame, where the two culled passes take 1\.4 ms \(each waited for\)/);
});
