// The scenes the drawing order can replay, each made from the program's own
// recorded frame: its cube's faces (their corners, images and opacity) and
// its matrices, so that the learner's turn, projection and zoom apply to a
// scene as they do to the cube. A scene is the program's clear, blend factors
// and viewport, its objects, each a list of faces, and the faces themselves,
// each a drawing as the record gives one with the object it belongs to; the
// program's own scene keeps the drawings as it drew them (`draws`). The
// program itself is never asked to draw any of them.

const GL_QUADS = 0x0007;

// 4 × 4 matrices, column-major as GL keeps them.
function multiply(a, b) {
  const out = new Float32Array(16);
  for (let c = 0; c < 4; ++c)
    for (let r = 0; r < 4; ++r)
      out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
  return out;
}
// Where `point` (x, y, z) lands in normalized device coordinates.
function project(matrix, [x, y, z]) {
  const m = matrix, w = m[3] * x + m[7] * y + m[11] * z + m[15];
  return [0, 1, 2].map((r) => (m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]) / w);
}
// Scaled by `size`, turned by `turn` degrees about x then y, and moved to
// `at`: an object's place in the cube's own coordinates.
function placed(at, size, turn = [0, 0]) {
  const [ax, ay] = turn.map((d) => d * Math.PI / 180);
  const cx = Math.cos(ax), sx = Math.sin(ax), cy = Math.cos(ay), sy = Math.sin(ay);
  // R = Ry × Rx, columns of x, y and z.
  const columns = [[cy, 0, -sy], [sy * sx, cx, cy * sx], [sy * cx, -sx, cy * cx]];
  return new Float32Array([...columns[0].map((v) => v * size), 0, ...columns[1].map((v) => v * size), 0,
                           ...columns[2].map((v) => v * size), 0, at[0], at[1], at[2], 1]);
}

// The program's cube as six faces, once each: its first drawing of each
// face (the same corners, image and matrix), in the order drawn.
function cubeFaces(scene) {
  const faces = [], keys = [];
  scene.draws.forEach((drawing, index) => {
    const key = `${drawing.name} ${Array.from(drawing.vertices).join(' ')}`;
    let face = keys.indexOf(key);
    if (face < 0) {
      face = faces.length;
      keys.push(key);
      faces.push(drawing);
    }
    scene.draws[index] = { ...drawing, face };
  });
  return faces;
}

// Three long quads, each tilted so that where it crosses the next it lies
// nearer the eye: each over the next, around a triangle.
function cycleQuads(faces) {
  const r = 0.35, half = 0.95, wide = 0.24, tilt = 0.5;
  return [0, 1, 2].map((i) => {
    const a = i * 2 * Math.PI / 3, c = [r * Math.cos(a), r * Math.sin(a)], d = [-Math.sin(a), Math.cos(a)];
    const across = [Math.cos(a), Math.sin(a)];
    const corner = (s, u) => [c[0] + s * d[0] + u * across[0], c[1] + s * d[1] + u * across[1], tilt * s];
    // Counter-clockwise seen from the eye, with the face's image upright
    // along the quad.
    const corners = [corner(-half, wide), corner(-half, -wide), corner(half, -wide), corner(half, wide)];
    const st = [[0, 0], [1, 0], [1, 1], [0, 1]];
    const image = faces[i % faces.length];
    return { ...image, mode: GL_QUADS, count: 4,
             vertices: new Float32Array(corners.flatMap((p, k) => [...p, ...st[k]])) };
  });
}

// The scenes by name, with their titles; each made as scenesOf makes it:
// {title, objects: [{name, kind, size, faces}], faces, nested, turnDecides},
// every face a drawing with `object`, its index; `nested` where an object
// lies inside another, `turnDecides` where the objects lie apart, so that
// which is nearer, and so the order they must be drawn in, depends on the
// turn. The program's own scene keeps its drawings as `draws`, each with
// `face`.
export const sceneTitles = {
  program: 'the program\'s cube', twoCubes: 'two cubes overlapping', inner: 'a cube inside the cube',
  crossing: 'two cubes passing through', cycle: 'three quads in a cycle',
};
export const sceneNames = Object.keys(sceneTitles);

export function scenesOf(recorded) {
  const program = { ...recorded, draws: recorded.draws.slice() };
  const cube = cubeFaces(program);
  // A face of the program's cube, translucent in every scene of several
  // objects, whatever the program's transparency.
  const blended = (face) => ({ ...face, modes: { ...face.modes, blend: true, depth: true } });
  const made = (title, objects, { nested = false, turnDecides = false } = {}) => {
    const faces = [];
    const placedObjects = objects.map(({ name, kind = 'cube', at = [0, 0, 0], size = 1, turn, own }, index) => {
      const transform = placed(at, size, turn);
      const list = (own || cube).map((face) => {
        faces.push({ ...blended(face), matrix: multiply(face.matrix, transform), eye: multiply(face.eye, transform),
                      object: index });
        return faces.length - 1;
      });
      return { name, kind, size, faces: list };
    });
    return { ...recorded, draws: null, title, objects: placedObjects, faces, nested, turnDecides };
  };
  return {
    program: { ...program, title: sceneTitles.program,
               objects: [{ name: 'the cube', kind: 'cube', size: 1, faces: cube.map((_, i) => i) }],
               faces: cube.map((face) => ({ ...face, object: 0 })) },
    // The nearer cube first, as the scene starts: the fixed order fails
    // there, and is right once the scene is turned half round.
    twoCubes: made(sceneTitles.twoCubes, [
      { name: 'the right cube', at: [0.2, -0.1, 0.9], size: 0.5 },
      { name: 'the left cube', at: [-0.2, 0.1, -0.9], size: 0.5 },
    ], { turnDecides: true }),
    inner: made(sceneTitles.inner, [
      { name: 'the outer cube' },
      { name: 'the inner cube', size: 0.45, turn: [20, 30] },
    ], { nested: true }),
    crossing: made(sceneTitles.crossing, [
      { name: 'the first cube', at: [-0.3, 0.12, 0], size: 0.6 },
      { name: 'the second cube', at: [0.3, -0.12, 0.05], size: 0.6, turn: [20, 35] },
    ]),
    cycle: made(sceneTitles.cycle, cycleQuads(cube).map((quad, i) => (
      { name: `quad ${i + 1}`, kind: 'quad', own: [quad] }))),
  };
}

// The depth of a point of a face's object in normalized device
// coordinates: the larger, the farther.
export const depthOf = (matrix, point) => project(matrix, point)[2];
// A face's centre, the mean of its corners, in its own coordinates.
export function faceCentre(face) {
  const v = face.vertices, c = [0, 0, 0];
  for (let i = 0; i < face.count; ++i)
    for (let k = 0; k < 3; ++k)
      c[k] += v[i * 5 + k] / face.count;
  return c;
}

// The inverse of a 4 × 4 matrix (column-major), by elimination with the
// largest pivot of each column.
function inverse(m) {
  const a = Array.from({ length: 4 }, (_, r) => [0, 1, 2, 3].map((c) => m[c * 4 + r])
    .concat([0, 1, 2, 3].map((c) => (c === r ? 1 : 0))));
  for (let c = 0; c < 4; ++c) {
    let pivot = c;
    for (let r = c + 1; r < 4; ++r)
      if (Math.abs(a[r][c]) > Math.abs(a[pivot][c]))
        pivot = r;
    [a[c], a[pivot]] = [a[pivot], a[c]];
    const k = a[c][c];
    a[c] = a[c].map((v) => v / k);
    for (let r = 0; r < 4; ++r)
      if (r !== c) {
        const f = a[r][c];
        a[r] = a[r].map((v, j) => v - f * a[c][j]);
      }
  }
  const out = new Float64Array(16);
  for (let r = 0; r < 4; ++r)
    for (let c = 0; c < 4; ++c)
      out[c * 4 + r] = a[r][4 + c];
  return out;
}
const inverses = new WeakMap();
// The eye-space z (negative in front of the eye) of a fragment of `face`
// at the centre of pixel (x, y) of `space` (from the bottom) and window
// depth `depth` (0 to 1): where the weights of weighted blending read it.
export function eyeZ(face, space, x, y, depth) {
  if (!inverses.has(face.matrix))
    inverses.set(face.matrix, inverse(face.matrix));
  const v = space.viewport, ndc = [2 * (x + 0.5 - v[0]) / v[2] - 1, 2 * (y + 0.5 - v[1]) / v[3] - 1, 2 * depth - 1];
  const i = inverses.get(face.matrix), e = face.eye;
  const object = [0, 1, 2, 3].map((r) => i[r] * ndc[0] + i[4 + r] * ndc[1] + i[8 + r] * ndc[2] + i[12 + r]);
  return (e[2] * object[0] + e[6] * object[1] + e[10] * object[2] + e[14] * object[3]) / object[3];
}
