// The GL's blend, one byte at a time, as the lesson works it out and says
// it: the weight each blend factor gives the source's and the
// destination's channels, in 255ths of a byte, and the byte the GL stores.
// The exact result, a pixel's history and its sums all blend here, by the
// factors the scene was drawn with, as the GL holds them: source and
// destination for colour, then for alpha (scene.blend).

const GL_ZERO = 0, GL_ONE = 1;
const GL_SRC_COLOR = 0x0300, GL_ONE_MINUS_SRC_COLOR = 0x0301, GL_SRC_ALPHA = 0x0302, GL_ONE_MINUS_SRC_ALPHA = 0x0303;
const GL_DST_ALPHA = 0x0304, GL_ONE_MINUS_DST_ALPHA = 0x0305, GL_DST_COLOR = 0x0306, GL_ONE_MINUS_DST_COLOR = 0x0307;
const GL_SRC_ALPHA_SATURATE = 0x0308;

// The program's blend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
export const overFactors = [GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA];

// The weight, 0 to 255, that `factor` gives channel k (3 for alpha) of a
// blend of source bytes `s` (RGBA) over destination bytes `d` (RGBA; an
// alpha of 255 where the destination keeps none).
function weight(factor, k, s, d) {
  switch (factor) {
    case GL_ZERO: return 0;
    case GL_ONE: return 255;
    case GL_SRC_COLOR: return s[k];
    case GL_ONE_MINUS_SRC_COLOR: return 255 - s[k];
    case GL_SRC_ALPHA: return s[3];
    case GL_ONE_MINUS_SRC_ALPHA: return 255 - s[3];
    case GL_DST_ALPHA: return d[3];
    case GL_ONE_MINUS_DST_ALPHA: return 255 - d[3];
    case GL_DST_COLOR: return d[k];
    case GL_ONE_MINUS_DST_COLOR: return 255 - d[k];
    case GL_SRC_ALPHA_SATURATE: return k === 3 ? 255 : Math.min(s[3], 255 - d[3]);
    default: throw new Error(`the blend factor 0x${factor.toString(16)} is not one the lesson works out`);
  }
}

// The sums of one blend of `source` over `over` with `factors`, channel by
// channel (red, green and blue by the colour's factors, alpha by the
// alpha's): each {source, sourceWeight, over, overWeight, numerator}, the
// result being numerator / 255.
export function blendSums(source, over, factors = overFactors) {
  const d = over.length > 3 ? over : [over[0], over[1], over[2], 255];
  return [0, 1, 2, 3].map((k) => {
    const f = k === 3 ? 2 : 0;
    const sourceWeight = weight(factors[f], k, source, d), overWeight = weight(factors[f + 1], k, source, d);
    return { source: source[k], sourceWeight, over: d[k], overWeight,
             numerator: source[k] * sourceWeight + d[k] * overWeight };
  });
}

// The byte the GL stores for a sum: the nearest, no more than 255.
export const stored = (numerator) => Math.min(255, Math.round(numerator / 255));

// One blend of `source` (RGBA bytes) over `over` (RGB, or RGBA), as the GL
// stores it, where the face is blended; else the source replaces what was
// there.
export function blendOver(source, over, blended, factors = overFactors) {
  if (!blended)
    return [source[0], source[1], source[2]];
  return blendSums(source, over, factors).slice(0, 3).map((s) => stored(s.numerator));
}

// A blend of one fragment by `factors`, for a loop over many: the red,
// green and blue bytes stored, from the source's bytes at `colour[j…j+3]`
// over r, g, b (an opaque destination), written into `out`.
export function blender(factors = overFactors) {
  const d = [0, 0, 0, 255], s = [0, 0, 0, 0];
  // The program's own blend, as the exact result's sort makes it for every
  // fragment of every pixel: without the factors' lookups.
  const over = factors[0] === GL_SRC_ALPHA && factors[1] === GL_ONE_MINUS_SRC_ALPHA;
  return (colour, j, r, g, b, out) => {
    if (over) {
      const a = colour[j + 3];
      out[0] = Math.round((colour[j] * a + r * (255 - a)) / 255);
      out[1] = Math.round((colour[j + 1] * a + g * (255 - a)) / 255);
      out[2] = Math.round((colour[j + 2] * a + b * (255 - a)) / 255);
      return out;
    }
    s[0] = colour[j]; s[1] = colour[j + 1]; s[2] = colour[j + 2]; s[3] = colour[j + 3];
    d[0] = r; d[1] = g; d[2] = b;
    for (let k = 0; k < 3; ++k)
      out[k] = stored(s[k] * weight(factors[0], k, s, d) + d[k] * weight(factors[1], k, s, d));
    return out;
  };
}

// The order-independent methods' arithmetic, in colours of 0 to 1.

// Front to back: a layer blended under the ones before it, as
// blendFuncSeparate(DST_ALPHA, ONE, ZERO, ONE_MINUS_SRC_ALPHA) does with a
// source of colour times alpha: `under` holds the colour so far and, in its
// alpha, how much of what lies behind still shows (1 at the clear).
export function underBlend(under, [r, g, b, a]) {
  const t = under[3];
  return [under[0] + t * r * a, under[1] + t * g * a, under[2] + t * b * a, t * (1 - a)];
}
// The layers so far over what lies behind them (RGB).
export const overBackground = (under, background) => [0, 1, 2].map((k) => under[k] + under[3] * background[k]);

// Weighted blended transparency's weights of a fragment of alpha `a` at
// eye distance `z` and window depth `depth` (0 near, 1 far), each with its
// title and formula as the words give it, and as the GPU works it out (of
// a, z and d): equal, and three that fall with distance.
const clamp = (w) => Math.min(3e3, Math.max(1e-2, w));
export const weights = {
  equal: { title: 'equal weights', formula: 'w = 1', of: () => 1, glsl: '1.0' },
  distance: { title: 'by distance, squared',
              formula: 'w = α × clamp(10 / (10⁻⁵ + (|z| / 5)² + (|z| / 200)⁶), 0.01, 3000)',
              of: (a, z) => a * clamp(10 / (1e-5 + (Math.abs(z) / 5) ** 2 + (Math.abs(z) / 200) ** 6)),
              glsl: 'a * clamp(10.0 / (1e-5 + pow(abs(z) / 5.0, 2.0) + pow(abs(z) / 200.0, 6.0)), 1e-2, 3e3)' },
  farther: { title: 'by distance, cubed',
             formula: 'w = α × clamp(10 / (10⁻⁵ + (|z| / 10)³ + (|z| / 200)⁶), 0.01, 3000)',
             of: (a, z) => a * clamp(10 / (1e-5 + (Math.abs(z) / 10) ** 3 + (Math.abs(z) / 200) ** 6)),
             glsl: 'a * clamp(10.0 / (1e-5 + pow(abs(z) / 10.0, 3.0) + pow(abs(z) / 200.0, 6.0)), 1e-2, 3e3)' },
  depth: { title: 'by depth', formula: 'w = α × clamp(3000 × (1 − d)³, 0.01, 3000)',
           of: (a, z, depth) => a * clamp(3e3 * (1 - depth) ** 3),
           glsl: 'a * clamp(3e3 * pow(1.0 - d, 3.0), 1e-2, 3e3)' },
};
export const weightNames = Object.keys(weights);

// Weighted blended transparency at one pixel: its fragments ({colour: RGBA,
// z, depth}, in any order) accumulated, colour times alpha times weight and
// alpha times weight (`accumulated`), the revealage, the product of one
// minus each alpha, and the composite: the weighted mean colour over what
// the revealage leaves of the background.
export function weightedBlend(fragments, background, weight = weights.equal) {
  const accumulated = [0, 0, 0, 0];
  let revealage = 1;
  for (const { colour: [r, g, b, a], z, depth } of fragments) {
    const w = weight.of(a, z, depth);
    accumulated[0] += r * a * w;
    accumulated[1] += g * a * w;
    accumulated[2] += b * a * w;
    accumulated[3] += a * w;
    revealage *= 1 - a;
  }
  const mean = accumulated[3] > 0 ? [0, 1, 2].map((k) => accumulated[k] / accumulated[3]) : [0, 0, 0];
  const colour = [0, 1, 2].map((k) => mean[k] * (1 - revealage) + background[k] * revealage);
  return { accumulated, revealage, colour };
}
