// What each drawing of a method's list is, as a learner sees it: the side of
// the box it draws and where that side is, from its corners and the
// matrices; its pass (the run of drawings in the same culling); what that
// pass culls and whether culling takes it; its outline on the window; and,
// from what the GL did (measure.js), its counts.
import { GL_BACK, GL_CCW, GL_FRONT, GL_FRONT_AND_BACK } from './painter.js';

const cullNames = new Map([[GL_FRONT, 'front-facing'], [GL_BACK, 'back-facing'], [GL_FRONT_AND_BACK, 'every']]);

// Where a drawing lies in the window, in its pixels from the top left: its
// corners through the matrices, clipped where they pass the near plane
// (behind the eye they have no place on the screen).
export function outline(drawing, viewport) {
  const m = drawing.matrix, v = drawing.vertices, vp = viewport;
  const clip = [];
  for (let i = 0; i < drawing.count; ++i) {
    const x = v[i * 5], y = v[i * 5 + 1], z = v[i * 5 + 2];
    clip.push([0, 1, 2, 3].map((r) => m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]));
  }
  const kept = [];
  clip.forEach((a, i) => {
    const b = clip[(i + 1) % clip.length];
    const da = a[2] + a[3], db = b[2] + b[3];
    if (da >= 0)
      kept.push(a);
    if ((da >= 0) !== (db >= 0)) {
      const t = da / (da - db);
      kept.push(a.map((c, k) => c + (b[k] - c) * t));
    }
  });
  const height = vp[1] + vp[3];
  return kept.map((c) => [vp[0] + (c[0] / c[3] + 1) / 2 * vp[2], height - (vp[1] + (c[1] / c[3] + 1) / 2 * vp[3])]);
}

// The rectangle of the target `o` of `space` (its pixels, from the bottom)
// in which `drawing` can reach a pixel: its corners through its matrix,
// clipped at the near plane, and a pixel more each way; null for none.
export function boxOf(drawing, space, o) {
  const v = space.viewport, top = v[1] + v[3];
  const points = outline(drawing, v);
  if (!points.length)
    return null;
  const xs = points.map(([x]) => x), ys = points.map(([, y]) => top - y);
  if (![...xs, ...ys].every(Number.isFinite))
    return { x: 0, y: 0, width: o.width, height: o.height };
  const x0 = Math.max(0, Math.floor(Math.min(...xs)) - 1), x1 = Math.min(o.width, Math.ceil(Math.max(...xs)) + 1);
  const y0 = Math.max(0, Math.floor(Math.min(...ys)) - 1), y1 = Math.min(o.height, Math.ceil(Math.max(...ys)) + 1);
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } : null;
}

// Whether a drawing's corners run counter-clockwise on the screen: twice
// their signed area in normalized device coordinates, y up, is positive.
function onScreenCounterClockwise(drawing) {
  const m = drawing.matrix, v = drawing.vertices, n = drawing.count;
  const at = (i) => {
    const x = v[i * 5], y = v[i * 5 + 1], z = v[i * 5 + 2], w = m[3] * x + m[7] * y + m[11] * z + m[15];
    return [(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w];
  };
  let area = 0;
  for (let i = 0; i < n; ++i) {
    const a = at(i), b = at((i + 1) % n);
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area > 0;
}
// Whether a drawing faces the eye in its modes, and whether its culling
// takes it.
export const frontFacing = (drawing) => onScreenCounterClockwise(drawing) === (drawing.modes.frontFace === GL_CCW);
export function culledBy(drawing) {
  const { cull, cullFace } = drawing.modes;
  return cull && (cullFace === GL_FRONT_AND_BACK || (cullFace === GL_FRONT) === frontFacing(drawing));
}

// The object a drawing belongs to, {name, kind}, where the scene has
// several; null where it has one, which needs no name.
export function objectOf(scene, drawing) {
  const face = scene.faces?.[drawing.face];
  if (!face || scene.objects.length < 2)
    return null;
  const { name, kind } = scene.objects[face.object];
  return { name, kind };
}

// Each drawing of `draws` described, with the counts `measured` gives it
// (measure's `steps`): {pass, passes} (1-based); `culls` what its pass culls
// ('front-facing', 'back-facing', 'every' or null); `frontWinding` the winding on
// the screen of front-facing drawings; `image` its face image (0 for none);
// `near` whether its outside faces the viewer; `object` (objectOf); `frontFacing`, and `culled`
// whether its pass culls it; `blend`, `depth`, `depthWrite` its modes; `outline`; and
// `covered`, `kept`, `passed`, `changed` and `nearer` (the drawings before it
// whose depth turned some of its pixels away: {step, image, near}, step 1-based).
export function describe(scene, draws, measured) {
  let pass = -1, key = null;
  const steps = draws.map((drawing, index) => {
    const v = drawing.vertices, n = drawing.count, modes = drawing.modes;
    const culling = modes.cull ? modes.cullFace : 0;
    if (culling !== key) {
      key = culling;
      ++pass;
    }
    const corner = (i) => [v[i * 5], v[i * 5 + 1], v[i * 5 + 2]];
    const counterClockwise = onScreenCounterClockwise(drawing);
    // Whether the corners run counter-clockwise seen from outside the box:
    // their normal points away from its centre, the origin.
    const p = corner(0), q = corner(1), r = corner(2), centre = [0, 0, 0];
    for (let c = 0; c < n; ++c)
      for (let k = 0; k < 3; ++k)
        centre[k] += v[c * 5 + k] / n;
    const u = [q[0] - p[0], q[1] - p[1], q[2] - p[2]], w = [r[0] - p[0], r[1] - p[1], r[2] - p[2]];
    const normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    const outward = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2] > 0;
    const front = frontFacing(drawing);
    return {
      pass,
      object: objectOf(scene, drawing),
      culls: cullNames.get(culling) || null,
      frontWinding: modes.frontFace === GL_CCW ? 'counter-clockwise' : 'clockwise',
      image: drawing.image ?? 0,
      near: counterClockwise === outward,
      frontFacing: front,
      culled: culledBy(drawing),
      blend: modes.blend,
      depth: modes.depth,
      depthWrite: modes.depthWrite !== false,
      outline: outline(drawing, scene.viewport),
      ...measured[index],
    };
  });
  return steps.map((step) => ({
    ...step,
    pass: step.pass + 1,
    passes: pass + 1,
    nearer: Object.keys(step.nearer).map(Number).sort((a, b) => a - b)
      .map((i) => ({ step: i + 1, image: steps[i].image, near: steps[i].near, object: steps[i].object })),
  }));
}
