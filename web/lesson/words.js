// The lesson's words: each step of a drawing order said from what the GL did
// with it, and each line of a pixel's history, with a blend's sums as a
// learner can check them. From described steps (describe.js) and a pixel's
// history (measure.js) alone.
import { list } from '../text.js';

export const plural = (count, one, many = one + 's') => `${count} ${count === 1 ? one : many}`;
// A side of the cube by its image and where it is: no word of the winding's.
export const sideName = (image, near) => `${image ? `image ${image}` : 'no image'} (a ${near ? 'near' : 'far'} side)`;
const nearerNames = (nearer) => list(nearer.map((n) => `${sideName(n.image, n.near)}, step ${n.step}`), '; ');
// The steps count the pixels of the program's window, whatever the screen has.
const windowPixels = (count) => plural(count, 'window pixel');
const otherWinding = (winding) => (winding === 'clockwise' ? 'counter-clockwise' : 'clockwise');
const facingOf = (step) => (step.frontFacing ? 'front-facing' : 'back-facing');

// What the GL did with one drawing, from its counts.
function whatItDid(step) {
  const facing = facingOf(step);
  if (step.covered === 0)
    return step.culled ? `${facing}, so culled; it covers no pixel of the window` : 'it covers no pixel of the window';
  if (step.kept === 0)
    return `${facing}, so culled: it adds none of its ${windowPixels(step.covered)}`;
  const laid = step.blend ? 'blended over what was there' : 'opaque, covering what was there';
  const rejected = step.kept - step.passed;
  const changed = step.changed < step.passed ? ` (${step.changed} of them changed colour)` : '';
  if (rejected === 0)
    return `drawn ${step.blend ? 'and ' : ''}${laid}: ${windowPixels(step.passed)}${changed}`;
  const are = step.nearer.length === 1 ? 'is' : 'are';
  if (step.passed === 0)
    return `drawn, but the depth test rejected all ${windowPixels(step.kept)} of it: ` +
      `${nearerNames(step.nearer)}, drawn before it, ${are} nearer there`;
  return `drawn, but the depth test rejected ${rejected} of its ${windowPixels(step.kept)}, where ` +
    `${nearerNames(step.nearer)}, drawn before it, ${are} nearer; the other ${step.passed}, ${laid}${changed}`;
}
function passName(step) {
  const pass = step.passes === 1 ? 'The one pass' : `Pass ${step.pass} of ${step.passes}`;
  const culls = !step.culls ? 'culls nothing'
    : step.culls === 'front-facing' ? `culls the front-facing drawings (${step.frontWinding} on the screen)`
    : step.culls === 'back-facing'
      ? `culls the back-facing drawings (${otherWinding(step.frontWinding)} on the screen)`
      : 'culls every drawing';
  return `${pass}, which ${culls}${step.depth ? '' : ', with the depth test off'}`;
}
// Step `at` of `steps`; at a contrast's last, how many of the window's
// pixels come out otherwise than in the program's frame (`differing`, null
// for the program's own order).
export function stepText(step, at, steps, differing) {
  let text = `Step ${at} of ${steps}. ${passName(step)}: ${sideName(step.image, step.near)}, ${whatItDid(step)}.`;
  if (differing !== null && at === steps)
    text += differing === 0 ? ' Here no pixel of the window comes out otherwise than in the program\'s frame.'
      : ` ${plural(differing, 'pixel')} of the window ${differing === 1 ? 'comes' : 'come'} out ` +
        `otherwise than in the program's frame; ${differing === 1 ? 'it is' : 'they are'} marked.`;
  return text;
}

const rgb = (c) => `${c[0]}, ${c[1]}, ${c[2]}`;
// A sum's result as a learner can check it: whole where it is, else to
// enough places that it rounds to the nearest byte as printed; and the byte
// the GL stored, said as its own where it is not that nearest one.
function result(numerator, byte) {
  const exact = numerator / 255, nearest = Math.round(exact);
  if (numerator % 255 === 0)
    return byte === exact ? `${exact}` : `${exact}, which the GL stored as ${byte}`;
  let printed = exact.toFixed(2);
  for (let digits = 3; Math.abs(Number(printed) - nearest) >= 0.5; ++digits)
    printed = exact.toFixed(digits);
  return byte === nearest ? `${printed}, stored as ${byte}` : `${printed}, which the GL stored as ${byte}`;
}
// The blend's sums with the weights as the GL holds them, in 255ths of the
// source's alpha byte, ending on the bytes it stored (`after`).
function blendWords(source, over, after) {
  const a = source[3];
  const sums = [0, 1, 2].map((k) => `${source[k]} × ${a}/255 + ${over[k]} × ${255 - a}/255 = ` +
    result(source[k] * a + over[k] * (255 - a), after[k]));
  return `source ${rgb(source)} with alpha ${a}/255, over ${rgb(over)}: ${sums.join('; ')}`;
}

// A pixel's history as lines, each with the step it tells of: the clear
// before the first, the read-back with the last.
export function historyLines(history, steps) {
  const items = [[0, `Cleared to ${rgb(history.cleared)}.`]];
  let over = history.cleared;
  history.steps.forEach((at, i) => {
    const step = steps[i];
    if (!at.covered)
      return;
    const head = `Step ${i + 1}, ${sideName(step.image, step.near)}: `;
    if (!at.kept) {
      items.push([i + 1, head + `${facingOf(step)}, so culled; the colour stays ${rgb(over)}.`]);
    } else if (!at.passed) {
      const nearer = at.nearer.map((n) => steps[n]);
      items.push([i + 1, head + `the depth test rejected it: ${list(nearer.map((n) => sideName(n.image, n.near)))}, ` +
        `drawn before it, ${nearer.length === 1 ? 'is' : 'are'} nearer here; the colour stays ${rgb(over)}.`]);
    } else {
      items.push([i + 1, head + (step.blend ? blendWords(at.source, over, at.after)
        : `source ${rgb(at.source)}, opaque: it covers ${rgb(over)}`) + `; after it, ${rgb(at.after)}.`]);
      over = at.after;
    }
  });
  items.push([steps.length, `Read back from the frame: ${rgb(history.frame)}.`]);
  return items;
}
