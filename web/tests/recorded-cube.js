// The viewer's cube as a test records it by hand, for the lesson's modules
// to be held to in a page: on a canvas of its own, `side` pixels square,
// turned by `turn` (degrees about x, then y), in perspective or
// orthographic, drawn as the program draws it with transparency on, each
// face one translucent colour (`colours`, RGBA bytes, by image).
export function recordedCube({ turn, orthographic = false, side }) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  document.body.append(canvas);
  const gl = canvas.getContext('webgl', { antialias: false, depth: true, alpha: false });
  const mul = (a, b) => {
    const out = new Float32Array(16);
    for (let c = 0; c < 4; ++c)
      for (let r = 0; r < 4; ++r)
        for (let k = 0; k < 4; ++k)
          out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
  };
  const rotate = (degrees, axis) => {
    const a = degrees * Math.PI / 180, c = Math.cos(a), s = Math.sin(a);
    const m = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
    const [i, j] = axis === 'x' ? [1, 2] : [2, 0];
    m[i * 4 + i] = c; m[i * 4 + j] = s; m[j * 4 + i] = -s; m[j * 4 + j] = c;
    return m;
  };
  const scale = (k) => new Float32Array([k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1]);
  // gluPerspective(60, 1, 0.1, 1000) after the eye at z 5; or glOrtho(-3,
  // 3, -3, 3, -3, 3): then the turns and the cube's scale, 2 × 0.75.
  const f = 1 / Math.tan(Math.PI / 6), n = 0.1, far = 1000;
  const identity = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
  const projection = orthographic
    ? new Float32Array([1 / 3, 0, 0, 0, 0, 1 / 3, 0, 0, 0, 0, -1 / 3, 0, 0, 0, 0, 1])
    : new Float32Array([f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0, 2 * far * n / (n - far), 0]);
  const view = orthographic ? identity : new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1]);
  const eye = mul(mul(mul(view, rotate(turn[0], 'x')), rotate(turn[1], 'y')), scale(1.5));
  const matrix = mul(projection, eye);
  const corners = [
    [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]], [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]],
    [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]], [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]],
    [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]], [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]],
  ];
  const colours = [[230, 40, 40, 191], [40, 200, 60, 191], [50, 80, 230, 191], [230, 200, 40, 191],
                   [200, 60, 210, 191], [40, 210, 210, 191]];
  const textures = colours.map((rgba) => {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(rgba));
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    return t;
  });
  const st = [[0, 0], [1, 0], [1, 1], [0, 1]];
  const face = (i, cullFace) => ({
    mode: 0x0007, count: 4, vertices: new Float32Array(corners[i].flatMap((p, k) => [...p, ...st[k]])), matrix, eye,
    texture: textures[i], colour: 1, alpha: 1, name: i + 1, image: i + 1,
    modes: { blend: true, depth: true, cull: true, cullFace, frontFace: gl.CCW },
  });
  const recorded = {
    clear: gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT, clearColour: [0, 0, 0, 1],
    blend: [gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA], viewport: [0, 0, side, side],
    draws: [...corners.map((_, i) => face(i, gl.FRONT)), ...corners.map((_, i) => face(i, gl.BACK))],
  };
  return { gl, recorded, colours };
}
