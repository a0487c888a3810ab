// One pixel's history as the drawing order prints it, read back from its
// words and checked from its own numbers: every blend sum adds up as printed
// and ends on the colour printed after it, and the chain of colours ends on
// the one read back from the frame. Shared by the lesson's tests in
// Chromium and the other engines' main path.
import assert from 'node:assert/strict';

// The history's head: the drawing buffer's pixel, the buffer's size, and
// the program's window pixel it lies in.
export const headSaid = /^Pixel (\d+), (\d+) of the (\d+) × (\d+) drawing buffer, the screen's \(from the top left\), in pixel (\d+), (\d+) of the program's 640 × 640 window, through /;
export function parseHead(text) {
  const head = text.match(headSaid);
  assert.ok(head, `the history's head: "${text}"`);
  const [x, y, width, height, wx, wy] = head.slice(1).map(Number);
  return { buffer: [x, y], size: [width, height], window: [wx, wy] };
}

// The history's lines, each with what its words say.
export function parseHistory(items) {
  const colour = (text) => text.split(', ').map(Number);
  return items.map((text) => {
    const blend = text.match(/source (\d+, \d+, \d+) with alpha (\d+)\/255, over (\d+, \d+, \d+): (.*); after it, (\d+, \d+, \d+)\.$/);
    return {
      text,
      cleared: text.match(/^Cleared to (\d+, \d+, \d+)\.$/)?.[1] && colour(text.match(/^Cleared to (.*)\.$/)[1]),
      frame: text.match(/^Read back from the frame: (.*)\.$/)?.[1] && colour(text.match(/frame: (.*)\.$/)[1]),
      blend: blend && { source: colour(blend[1]), alpha: Number(blend[2]), over: colour(blend[3]),
                        sums: blend[4].split('; '), after: colour(blend[5]) },
      stays: text.match(/the colour stays (\d+, \d+, \d+)\.$/)?.[1] && colour(text.match(/stays (.*)\.$/)[1]),
    };
  });
}

// One channel's sum as printed, checked from its own numbers: its operands
// are the source's and the colour before it, its weights the alpha byte and
// the rest of 255, its result theirs to the places printed, and the byte it
// says was stored the nearest one, or else said as the GL's own; that byte
// is the channel printed after it.
export function assertSum(sum, k, blend, over, where) {
  const m = sum.match(/^(\d+) × (\d+)\/255 \+ (\d+) × (\d+)\/255 = (\d+(?:\.(\d+))?)(?:(, stored as )(\d+)|, which the GL stored as (\d+))?$/);
  assert.ok(m, `${where}: the sum "${sum}"`);
  const [s, a, o, b] = [1, 2, 3, 4].map((i) => Number(m[i]));
  assert.deepEqual([s, a, o, b], [blend.source[k], blend.alpha, over[k], 255 - blend.alpha], `${where}: "${sum}"`);
  const printed = Number(m[5]), places = m[6]?.length ?? 0;
  const exact = (s * a + o * b) / 255;
  assert.ok(Math.abs(exact - printed) <= 0.5 * 10 ** -places + 1e-9, `${where}: "${sum}" is ${exact}`);
  const stored = Number(m[8] ?? m[9] ?? m[5]);
  if (!m[7] && !m[9])
    assert.equal(places, 0, `${where}: "${sum}" says no byte`);
  if (m[7])
    assert.equal(stored, Math.round(printed), `${where}: "${sum}"`);
  if (m[9])
    assert.ok(stored !== Math.round(exact) && Math.abs(stored - exact) < 1.5, `${where}: "${sum}"`);
  assert.equal(stored, blend.after[k], `${where}: "${sum}", then after it ${blend.after}`);
}
// The chain holds: each step starts from the colour before it, every sum
// adds up as printed and ends on the colour printed after it, and the chain
// ends on the colour the frame holds.
export function assertChain(history, where) {
  const close = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 1);
  assert.ok(history[0].cleared, `${where}: ${history[0].text}`);
  let colour = history[0].cleared;
  for (const step of history.slice(1, -1)) {
    if (step.blend) {
      assert.deepEqual(step.blend.over, colour, `${where}: ${step.text}`);
      assert.equal(step.blend.sums.length, 3, `${where}: ${step.text}`);
      step.blend.sums.forEach((sum, k) => assertSum(sum, k, step.blend, colour, `${where}: ${step.text}`));
      colour = step.blend.after;
    } else {
      assert.deepEqual(step.stays, colour, `${where}: ${step.text}`);
    }
  }
  const last = history.at(-1);
  assert.ok(last.frame && close(last.frame, colour), `${where}: the chain ends on ${colour}; ${last.text}`);
  return colour;
}

// Pixels at edges, where a pick one pixel off ends on another colour, found
// in the screen's own picture (`colour(x, y)` of the drawing buffer's
// pixels): of the silhouette (the cube against the black) and of the digits
// (white against a side's colours), `count` of each, spread over the view,
// away from the focus ring along the border.
export function edgePixels(width, height, colour, count) {
  const black = (c) => Math.max(...c) <= 8, white = (c) => Math.min(...c) >= 235;
  const found = { silhouette: [], digit: [] };
  const margin = Math.ceil(width / 40);
  for (let y = margin; y < height - margin; ++y)
    for (let x = margin; x < width - margin; ++x) {
      const c = colour(x, y);
      const around = [[1, 0], [-1, 0], [0, 1], [0, -1]].map(([dx, dy]) => colour(x + dx, y + dy));
      if (!black(c) && around.some(black))
        found.silhouette.push([x, y]);
      else if (white(c) && around.some((n) => !black(n) && Math.min(...n) < 160))
        found.digit.push([x, y]);
    }
  return Object.entries(found).flatMap(([kind, all]) => {
    assert.ok(all.length >= count, `${all.length} ${kind} edge pixels`);
    return Array.from({ length: count }, (_, i) => [...all[Math.floor((i + 0.5) * all.length / count)], kind]);
  });
}
