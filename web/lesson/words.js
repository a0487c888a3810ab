// The lesson's words: each step of a drawing order said from what the GL did
// with it, each layer of the exact result, what is wrong with a method at
// its last step, and each line of a pixel's history, with a blend's sums as
// a learner can check them and each fragment's depth. From described steps
// (describe.js), the exact result's counts (exact.js) and a pixel's history
// (measure.js) alone.
import { blendSums, overBackground, underBlend, weightedBlend, weights } from './blend.js';
import { list } from '../text.js';

export const plural = (count, one, many = one + 's') => `${count} ${count === 1 ? one : many}`;
// A face by its image and where it is, and the object it belongs to where a
// scene has several: no word of the winding's. A quad has no near or far
// side of its own.
export function sideName(s) {
  if (s.object?.kind === 'quad')
    return `${s.object.name} (${s.image ? `image ${s.image}` : 'no image'})`;
  const image = s.image ? `image ${s.image}` : 'no image';
  return `${image}${s.object ? ` of ${s.object.name}` : ''} (a ${s.near ? 'near' : 'far'} side)`;
}
const nearerNames = (nearer) => list(nearer.map((n) => `${sideName(n)}, step ${n.step}`), '; ');
// The steps count the pixels of the program's window, whatever the screen has.
const windowPixels = (count) => plural(count, 'window pixel');
const otherWinding = (winding) => (winding === 'clockwise' ? 'counter-clockwise' : 'clockwise');
const facingOf = (step) => (step.frontFacing ? 'front-facing' : 'back-facing');
// A depth as the depth test compares them, 0 at the near plane, 1 at the far.
export const depthWords = (depth) => `depth ${depth.toFixed(4)}`;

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
  const depth = !step.depth ? ', with the depth test off' : step.depthWrite === false ? ', writing no depth' : '';
  return `${pass}, which ${culls}${depth}`;
}
// A lone differing pixel, where a teacher can point at it: its window pixel
// and whether faces meet there.
const place = ({ x, y, edges }) => `pixel ${x}, ${y}, ` +
  (edges >= 2 ? `at an edge where ${edges === 2 ? 'two' : edges} faces meet`
    : edges === 1 ? 'at the edge of a face' : 'inside a face');
// What is wrong with a method, at its last step: the pixels that differ
// from the exact result and those where a fragment came after a nearer one,
// marked on the method's picture (`flipped`: the exact result is shown in
// its place, without them).
// The pixels that differ from the exact result, marked (`on`: where).
function differWords(v, on, after = '') {
  return v.differing === 0 ? ' No pixel of the window differs from the exact result by more than 1.'
    : v.lone ? ` ${plural(v.differing, 'pixel')} of the window ${v.differing === 1 ? 'differs' : 'differ'} from the ` +
      `exact result by more than 1 in a channel, by at most ${v.largest}, marked${on}: ` +
      `${list(v.lone.map(place), '; ')}${after}.`
    : ` ${plural(v.differing, 'pixel')} of the window ${v.differing === 1 ? 'differs' : 'differ'} from the exact ` +
      `result by more than 1 in a channel, by at most ${v.largest}; ${v.differing === 1 ? 'it is' : 'they are'} ` +
      `hatched${on}${after}.`;
}
export function verdictText(v, flipped = false) {
  const on = flipped ? ' on the method\'s picture' : '';
  if (v.differing === 0 && v.orderErrors === 0)
    return ' Here no pixel of the window differs from the exact result by more than 1, and no fragment came ' +
      'after a nearer one.';
  const differ = differWords(v, on);
  const order = v.orderErrors === 0 ? ' No fragment came after a nearer one.'
    : ` At ${plural(v.orderErrors, 'pixel')} a fragment came after a nearer one (${plural(v.late, 'fragment')} ` +
      `in all): order errors, dotted${on}.`;
  return differ + order;
}
// Step `at` of `steps`; at a method's last, what is wrong with it
// (`verdict`, null where there is none to say; `flipped`, as verdictText).
export function stepText(step, at, steps, verdict, flipped = false) {
  let text = `Step ${at} of ${steps}. ${passName(step)}: ${sideName(step)}, ${whatItDid(step)}.`;
  if (verdict && at === steps)
    text += verdictText(verdict, flipped);
  return text;
}
// Where the objects lie apart and are drawn whole in a fixed order
// (`first` first): whether that order is right from this turn, by which of
// them is nearer by its centre (`nearer`). The turn decides, and the words
// say from where.
export function turnText(first, nearer) {
  return first === nearer
    ? ` Drawn in a fixed order, ${first} first: from this turn it is the nearer, so the order is wrong here; ` +
      'turned half round, it is the farther, and the same order is right. The turn decides.'
    : ` Drawn in a fixed order, ${first} first: from this turn it is the farther, so the order is right here; ` +
      'turned half round, it comes nearer, and the same order goes wrong. The turn decides.';
}
// The objects sorted with no depth written, at the last step: what that
// mends and, where a fragment came after a nearer one, what it breaks.
export function noDepthWritesText(orderErrors) {
  return ' Writing no depth, no face keeps a later one out, so every face shows' + (orderErrors
    ? '; but a farther face drawn after a nearer one is laid over it, as if it were in front.'
    : ', and here none is drawn after a nearer one.');
}
const ordinal = (k) => `${k}${k % 100 >= 11 && k % 100 <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][k % 10] || 'th'}`;
// Layer `at` of the exact result's `layers`, reaching `count` pixels.
export function layerText(at, layers, count) {
  let text = `Step ${at} of ${layers}. The exact result, layer ${at} of ${layers}: at each pixel its ` +
    `${at === 1 ? '' : `${ordinal(at)} `}farthest fragment, blended over ${at === 1 ? 'the clear' : 'the farther ones'}: ` +
    `${windowPixels(count)}.`;
  if (at === layers)
    text += ' This is the exact result: every fragment of every face, at every pixel, sorted by depth and ' +
      'blended far to near.';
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
// The blend's sums with the weights as the GL holds them, in 255ths, by the
// scene's factors (`factors`), ending on the bytes it stored (`after`); the
// alpha's too, where it is asked (`alpha`).
function blendWords(source, over, after, factors, alpha = false) {
  const all = blendSums(source, over, factors).map((s, k) => `${k === 3 ? 'alpha ' : ''}${s.source} × ` +
    `${s.sourceWeight}/255 + ${s.over} × ${s.overWeight}/255 = ${result(s.numerator, after[k])}`);
  const sums = alpha ? all : all.slice(0, 3);
  return `source ${rgb(source)} with alpha ${source[3]}/255, over ${rgb(over)}${alpha ? ` with alpha ${over[3]}` : ''}: ` +
    sums.join('; ');
}

// A pixel's history as lines, each with the step it tells of: the clear
// before the first, the read-back with the last; its blends by the factors
// the scene was drawn with (`history.blend`), with the alpha's sums where
// `history.alpha`. Where the history has the fragments' depths, each line
// says its own, and a fragment blended after a nearer one says which was
// nearer.
export function historyLines(history, steps) {
  const alpha = (c) => (history.alpha ? ` with alpha ${c[3]}` : '');
  const items = [[0, `Cleared to ${rgb(history.cleared)}${alpha(history.cleared)}.`]];
  let over = history.cleared;
  const reached = [];
  history.steps.forEach((at, i) => {
    const step = steps[i];
    if (!at.covered)
      return;
    const depth = at.depth ?? null;
    let head = `Step ${i + 1}, ${sideName(step)}${depth === null ? '' : `, ${depthWords(depth)}`}: `;
    if (!at.kept) {
      items.push([i + 1, head + `${facingOf(step)}, so culled; the colour stays ${rgb(over)}.`]);
      return;
    }
    const nearerBefore = depth === null ? [] : reached.filter((r) => r.depth < depth - history.tie);
    reached.push({ depth, step: i });
    if (at.passed && nearerBefore.length)
      head += `blended over a nearer colour (${nearerNames(nearerBefore.map((r) => ({ ...steps[r.step],
        step: r.step + 1 })))} ${nearerBefore.length === 1 ? 'is' : 'are'} nearer here): `;
    if (!at.passed) {
      const nearer = at.nearer.map((n) => steps[n]);
      items.push([i + 1, head + `the depth test rejected it: ${list(nearer.map(sideName))}, ` +
        `drawn before it, ${nearer.length === 1 ? 'is' : 'are'} nearer here; the colour stays ${rgb(over)}.`]);
      return;
    }
    items.push([i + 1, head + (step.blend ? blendWords(at.source, over, at.after, history.blend, history.alpha)
      : `source ${rgb(at.source)}, opaque: it covers ${rgb(over)}`) + `; after it, ${rgb(at.after)}${alpha(at.after)}.`]);
    over = at.after;
  });
  items.push([steps.length, `Read back from the frame: ${rgb(history.frame)}${alpha(history.frame)}.`]);
  return items;
}

// The exact result's history of a pixel: the clear, then every fragment
// there, far to near, each blended over the farther ones (`fragments`:
// [{name, depth, colour, blend, counts, after}]; one that does not count
// lies at the depth of the one before it), and the exact colour; blended by
// `factors`, the scene's.
export function exactLines(cleared, fragments, factors) {
  const items = [[0, `Cleared to ${rgb(cleared)}.`]];
  let over = cleared, layer = 0;
  for (const f of fragments) {
    if (!f.counts) {
      items.push([layer, `${f.name}, ${depthWords(f.depth)}: at the depth of layer ${layer}, as the depth test ` +
        'sees them, where two faces meet; it does not count.']);
      continue;
    }
    ++layer;
    items.push([layer, `Layer ${layer}, ${f.name}, ${depthWords(f.depth)}: ` + (f.blend
      ? blendWords(f.colour, over, f.after, factors) : `source ${rgb(f.colour)}, opaque: it covers ${rgb(over)}`) +
      `; after it, ${rgb(f.after)}.`]);
    over = f.after;
  }
  items.push([Math.max(1, layer), `The exact result here: ${rgb(over)}.`]);
  return items;
}

// What the targets of an order-independent method hold, where it is not
// what the method needs: bytes, where the engine renders to no float
// target; and one geometry pass a target, where it has no draw buffers.
const formatWords = (format) => (format === 'bytes'
  ? ' This engine renders to no float target, so the targets hold bytes: a sum past 1 is cut to 1, and what is ' +
    'finer than 1/255 is lost at every blend.' : '');
// Depth peeling's layer `at` of `layers`, in which `count` window pixels got
// a fragment; the scene `depth` fragments deep at its deepest pixel. At
// the last layer, what the layers left out: `beyond` window pixels hold
// more fragments than `layers`, and `verdict` says which differ from the
// exact result (`flipped`, as verdictText).
export function peelText({ at, layers, count, depth, beyond, verdict, format, flipped = false }) {
  let text = `Step ${at} of ${layers}. Depth peeling, layer ${at} of ${layers}: at each pixel the nearest ` +
    (at === 1 ? 'fragment, blended under a clear of alpha 1' : `fragment behind layer ${at - 1}'s, tested ` +
      'against its depth, blended under the layers before it') + `: ${windowPixels(count)} got one.`;
  if (at !== layers)
    return text + formatWords(format);
  text += ` Counted: at its deepest pixel this scene has ${plural(depth, 'fragment')}; ` +
    `${plural(depth, 'layer')} peel it whole.`;
  if (layers < depth)
    text += ` With ${plural(layers, 'layer')}, the ${windowPixels(beyond)} that hold more lose what lies ` +
      `behind the ${ordinal(layers)}.`;
  // At full depth what differs lies where two fragments are within a step
  // of the depth buffer, which a shader's float cannot tell apart.
  text += differWords(verdict, flipped ? ' on the method\'s picture' : '', layers < depth ? ''
    : ', where two fragments lie within a step of the depth buffer, too close for the peel\'s float to part');
  return text + formatWords(format);
}
// Weighted blended transparency's step `at` (1 accumulate, 2 revealage, 3
// the composite) with the weight `weight`, in its `passes`; at the
// composite, its error against the exact result (`verdict`).
export function weightedText({ at, weight, passes, format, verdict, flipped = false }) {
  const w = weights[weight];
  const head = `Step ${at} of 3. Weighted blended transparency, ${w.title} (${w.formula}): `;
  if (at === 1)
    return head + 'every fragment of every face, in any order, nothing culled and no depth test, adds its colour ' +
      '× α × w to the accumulation target and α × w to the second, and the blend multiplies the first\'s alpha ' +
      `by 1 − α; ${passes.geometry === 1 ? 'both targets in one pass, by draw buffers' : 'one geometry pass a target, as ' +
      'this engine has no draw buffers'}. Shown: the accumulated colour ÷ Σ α × w.` + formatWords(format);
  if (at === 2)
    return head + 'the revealage, the product of every 1 − α at a pixel, kept in the accumulation target\'s ' +
      'alpha: how much of the clear colour still shows, white where all of it does.';
  return head + 'the composite, the accumulated colour ÷ Σ α × w, times 1 − revealage, plus the clear colour ' +
    'times the revealage.' + differWords(verdict, flipped ? ' on the method\'s picture' : '',
    ': the method\'s error, not an order\'s, as it has no order') + formatWords(format);
}

const share = (v) => v.toFixed(4);
// Depth peeling's history of a pixel: its fragments near to far
// (`fragments`: [{name, depth, colour (RGBA bytes), blend, counts}]), each
// counted one a layer, blended under the ones before it, those behind the
// last layer left out; then the layers over the clear colour (`cleared`,
// bytes), and the colour the screen shows (`screen`).
export function peelLines(cleared, fragments, layers, screen) {
  const items = [[0, 'Cleared to 0, 0, 0 with all (1) of what lies behind still showing.']];
  // The layers so far, blend.js's, in fractions: colour, and what still shows.
  let under = [0, 0, 0, 1], layer = 0;
  for (const f of fragments) {
    if (!f.counts) {
      items.push([layer, `${f.name}, ${depthWords(f.depth)}: at layer ${layer}'s depth, where two faces meet; ` +
        'the peel leaves it out.']);
      continue;
    }
    if (layer === layers) {
      items.push([layers, `${f.name}, ${depthWords(f.depth)}: behind the last layer, not peeled.`]);
      continue;
    }
    ++layer;
    const a = f.blend ? f.colour[3] / 255 : 1, before = under;
    under = underBlend(under, [...f.colour.slice(0, 3).map((c) => c / 255), a]);
    items.push([layer, `Layer ${layer}, ${f.name}, ${depthWords(f.depth)}: source ${rgb(f.colour)} with alpha ` +
      `${f.blend ? `${f.colour[3]}/255` : '1 (opaque)'}, under the layers before: ` +
      [0, 1, 2].map((k) => `${(before[k] * 255).toFixed(2)} + ${share(before[3])} × ${share(a)} × ${f.colour[k]} = ` +
        `${(under[k] * 255).toFixed(2)}`).join('; ') + `; what still shows, ${share(before[3])} × (1 − ${share(a)}) = ` +
      `${share(under[3])}.`]);
  }
  const final = overBackground(under, cleared.map((c) => c / 255)).map((c) => c * 255);
  items.push([Math.max(1, layer), `Over the clear colour: ${[0, 1, 2].map((k) => `${(under[k] * 255).toFixed(2)} + ` +
    `${share(under[3])} × ${cleared[k]} = ${final[k].toFixed(2)}`).join('; ')}, stored as ${rgb(final.map(Math.round))}.`]);
  items.push([layers, `Read back from the screen: ${rgb(screen)}.`]);
  return items;
}
// Weighted blending's history of a pixel: every fragment there in the
// scene's order (`fragments`: [{name, depth, z, colour (RGBA bytes),
// blend}]), its weight and what it adds; the sums and the revealage; the
// composite over the clear colour; the screen's colour and how far it
// lies from the exact result (`exact`, bytes).
export function weightedLines(cleared, fragments, weight, screen, exact) {
  const w = weights[weight];
  // Each fragment as blend.js weighs it, in fractions.
  const inFractions = fragments.map((f) => ({ ...f, colour: [...f.colour.slice(0, 3).map((v) => v / 255),
                                                            f.blend ? f.colour[3] / 255 : 1] }));
  const items = inFractions.map(({ name, depth, z, colour: [r, g, b, a] }) => {
    const weighed = w.of(a, z, depth);
    return [1, `${name}, ${depthWords(depth)}, z ${z.toFixed(3)}: α ${share(a)}, w ${share(weighed)}; it adds ` +
      `colour × α × w = ${[r, g, b].map((v) => share(v * a * weighed)).join(', ')} and α × w = ${share(a * weighed)}.`];
  });
  const { accumulated: sums, revealage, colour } = weightedBlend(inFractions, cleared.map((c) => c / 255), w);
  const composite = colour.map((c) => c * 255);
  items.push([1, `Accumulated: ${sums.slice(0, 3).map(share).join(', ')}; Σ α × w = ${share(sums[3])}.`]);
  items.push([2, `The revealage, ${inFractions.length ? inFractions.map((f) => `(1 − ${share(f.colour[3])})`)
    .join(' × ') : 'with no fragment, 1'} = ${share(revealage)}.`]);
  items.push([3, `The composite: ${[0, 1, 2].map((k) => (sums[3] > 0 ? `${share(sums[k])} ÷ ${share(sums[3])} × 255 × ` +
    `(1 − ${share(revealage)})` : '0') + ` + ${cleared[k]} × ${share(revealage)} = ${composite[k].toFixed(2)}`).join('; ')}, ` +
    `stored as ${rgb(composite.map(Math.round))}.`]);
  const distance = Math.max(...[0, 1, 2].map((k) => Math.abs(screen[k] - exact[k])));
  items.push([3, `Read back from the screen: ${rgb(screen)}. The exact result here is ${rgb(exact)}: ` +
    (distance <= 1 ? 'within 1 of it.' : `${distance} from it in the farthest channel, the method's error.`)]);
  return items;
}
// A GPU method drawn live: its frame's time beside the scene's two culled
// passes', and how the scene is turned.
export const liveText = (ms, passes) => ` Drawn live, over each frame the program draws, in ${ms.toFixed(1)} ms a ` +
  `frame, where the two culled passes take ${passes.toFixed(1)} ms (each waited for): a drag, the arrow keys, Spin ` +
  'or a pinch turn the scene.';
export const turningText = (method) => `Turning, live: ${method}, drawn over each frame the program draws. The ` +
  'counts are made again once the turn stops.';

const megabytes = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
// What a GPU method costs on the screen: its passes over the scene's faces
// and over the whole buffer, beside the program's two, and its targets.
export function costText({ passes, targets, bytes, width, height }) {
  return ` It costs ${plural(passes.geometry, 'pass', 'passes')} over the scene's faces, where the program's frame ` +
    `takes 2, and ${plural(passes.screen, 'pass', 'passes')} over the whole buffer, in ` +
    `${plural(targets, 'target')} of ${megabytes(bytes)} at this ${width} × ${height} buffer.`;
}

// The frame over the page at one pixel (`at`: the canvas's bytes, the
// backdrop's colour there, the choices, what the page shows and, for
// straight colour, what an engine shows that takes it as premultiplied
// anyway): what the canvas keeps, what the page adds of the backdrop, and
// the fix beside it.
const backdropName = (name, backdrops) => backdrops[name].title.replace(/^a /, 'the ');
const shownOf = (sums) => sums.map((c) => c.shown);
// Straight colour, which some engines show as premultiplied anyway.
const otherwiseWords = (otherwise) => ` An engine that shows a canvas's colour as premultiplied whatever the canvas ` +
  `says, as WebKit's does, shows ${rgb(shownOf(otherwise))} here; the page cannot read the screen to tell which ` +
  'this one does.';
export function overText({ x, y, rgba, choices, shown, otherwise }, backdrops) {
  const on = backdropName(choices.backdrop, backdrops);
  let text = ` Over the page, on ${backdrops[choices.backdrop].title}: at the screen's pixel ${x}, ${y} the canvas ` +
    `keeps ${rgb(rgba)} with alpha ${rgba[3]}`;
  if (rgba[3] === 255)
    text += ', opaque: nothing of the backdrop shows.';
  else
    text += `; the page, taking the colour as ${choices.premultiplied ? 'premultiplied' : 'straight'}, adds ` +
      `${Math.round((255 - rgba[3]) / 2.55)} % of ${on} behind it, and shows ${rgb(shownOf(shown))}` +
      (shown.every((c, k) => Math.abs(c.shown - rgba[k]) <= 1) ? ', the frame\'s own colour.'
        : ` where the frame is ${rgb(rgba)}.`) + (otherwise ? otherwiseWords(otherwise) : '');
  if (choices.blend !== 'separate' || choices.clearAlpha !== 1)
    text += ' The fix: the separate blend, glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, ' +
      'GL_ONE_MINUS_SRC_ALPHA), which adds each fragment\'s coverage to the alpha, cleared to an alpha of 1; or a ' +
      'clear alpha of 1 over an opaque backdrop.';
  return text;
}
// The same pixel's last lines in its history: the canvas's bytes, the
// composite's arithmetic over the backdrop, and what the page shows.
export function overLines({ rgba, backdrop, choices, shown, otherwise }, backdrops) {
  const a = rgba[3];
  const sums = (premultiplied, of) => [0, 1, 2].map((k) => (premultiplied ? `${rgba[k]} + ${backdrop[k]} × ` +
    `(255 − ${a})/255` : `${rgba[k]} × ${a}/255 + ${backdrop[k]} × (255 − ${a})/255`) +
    ` = ${of[k].sum.toFixed(2)}${of[k].sum > 255.5 ? ', cut to 255' : ''}`).join('; ');
  const lines = [`The canvas holds ${rgb(rgba)} with alpha ${a}.`,
                 `The page composites it over ${backdrops[choices.backdrop].title} (${rgb(backdrop)}), taking it as ` +
                 `${choices.premultiplied ? 'premultiplied' : 'straight'}: ${sums(choices.premultiplied, shown)}.`];
  if (otherwise)
    lines.push(`Taken as premultiplied, as some engines take it whatever the canvas says: ${sums(true, otherwise)}; ` +
               `such an engine shows ${rgb(shownOf(otherwise))}.`);
  lines.push(`The page shows ${rgb(shownOf(shown))}.`);
  return lines;
}
