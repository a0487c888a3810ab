// The frame over the page: a method's frame, drawn as the GL draws it with a
// blend and a clear alpha of the learner's choosing, its bytes (alpha
// included) put as they are into a canvas of its own with an alpha channel,
// premultiplied or not, which lies over a backdrop; the browser composites
// it, as it composites any WebGL canvas over what lies behind. What the page
// works out here is only what it says: the arithmetic of that composite.

import { orvalisDrawing } from '../gl/drawing.js';

const GL_SRC_ALPHA = 0x0302, GL_ONE_MINUS_SRC_ALPHA = 0x0303, GL_ONE = 1;
const GL_TEXTURE_2D = 0x0DE1;

// The backdrops, each by name with its title and its CSS background; the
// page's own colour is read from the page as it is shown (pageColour).
export const backdrops = {
  white: { title: 'white', css: 'rgb(255, 255, 255)' },
  black: { title: 'black', css: 'rgb(0, 0, 0)' },
  checker: { title: 'a checkerboard', css: 'repeating-conic-gradient(rgb(204, 204, 204) 0 25%, ' +
                                             'rgb(255, 255, 255) 0 50%) 0 0 / 32px 32px' },
  page: { title: 'the page\'s own colour', css: null },
};
export const backdropNames = Object.keys(backdrops);

// The colour the page shows behind its content: its body's background, or
// its root's, or, where both are transparent, the browser's white.
function pageColour() {
  for (const element of [document.body, document.documentElement]) {
    const colour = getComputedStyle(element).backgroundColor, parts = colour.match(/[\d.]+/g) ?? [];
    if (parts.length === 3 || (parts.length === 4 && Number(parts[3]) > 0))
      return colour;
  }
  return 'rgb(255, 255, 255)';
}

// The blends: the program's own (glBlendFunc, the same factors for alpha as
// for colour), or the separate blend, whose alpha adds coverage.
export const overBlends = {
  program: { title: 'the program\'s blend', factors: null },
  separate: { title: 'the separate blend',
              factors: [GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA] },
};

// The scene as drawn over the page: with the blend chosen and its clear
// alpha.
export function overScene(scene, { blend, clearAlpha }) {
  return { ...scene, blend: overBlends[blend].factors ?? scene.blend,
           clearColour: [scene.clearColour[0], scene.clearColour[1], scene.clearColour[2], clearAlpha] };
}

// What the browser shows of canvas bytes `rgba` over `backdrop` (RGB bytes):
// taken as premultiplied, colour + backdrop × (1 − alpha), each channel cut
// to 255; taken as straight, colour × alpha + backdrop × (1 − alpha). Each
// channel's sum, and the byte shown.
export function composite(rgba, backdrop, premultiplied) {
  const a = rgba[3] / 255;
  return [0, 1, 2].map((k) => {
    const sum = premultiplied ? rgba[k] + backdrop[k] * (1 - a) : rgba[k] * a + backdrop[k] * (1 - a);
    return { sum, shown: Math.min(255, Math.round(sum)) };
  });
}

// The canvas of the frame over the page, in `box` over the viewer, with its
// backdrop under it; made again when premultiplied changes, as a canvas's
// context keeps the attributes it was made with.
export class OverPage {
  // Under the marks, `above` the first of them.
  constructor(box, above) {
    this.box = box;
    this.above = above;
    this.backdrop = Object.assign(document.createElement('div'), { id: 'over-backdrop', hidden: true });
    box.insertBefore(this.backdrop, above);
    this.canvas = null;
    this.gl = null;
    this.premultiplied = null;
  }

  // The canvas made, where it is not, with `premultiplied`; its context's
  // program and texture.
  canvasFor(premultiplied) {
    if (this.canvas && this.premultiplied === premultiplied && !this.gl.isContextLost())
      return this.gl;
    // The old context let go at once: a browser keeps only a few alive,
    // and would take the oldest, the viewer's own, first.
    this.gl?.getExtension('WEBGL_lose_context')?.loseContext();
    this.canvas?.remove();
    this.canvas = Object.assign(document.createElement('canvas'), { id: 'over' });
    this.canvas.setAttribute('aria-hidden', 'true');
    this.box.insertBefore(this.canvas, this.above);
    this.premultiplied = premultiplied;
    const gl = this.gl = this.canvas.getContext('webgl', { alpha: true, premultipliedAlpha: premultiplied,
                                                            antialias: false, depth: false,
                                                            preserveDrawingBuffer: true });
    gl.useProgram(orvalisDrawing.program(gl, 'attribute vec2 position; varying vec2 at;' +
      'void main() { at = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }',
      'precision mediump float; varying vec2 at; uniform sampler2D frame;' +
      'void main() { gl_FragColor = texture2D(frame, at); }'));
    gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, gl.createBuffer());
    gl.bufferData(0x8892, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), 0x88E4 /* GL_STATIC_DRAW */);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, 0x1406 /* GL_FLOAT */, false, 0, 0);
    gl.bindTexture(GL_TEXTURE_2D, gl.createTexture());
    for (const [name, value] of [[0x2801, 0x2600], [0x2800, 0x2600], [0x2802, 0x812F], [0x2803, 0x812F]])
      gl.texParameteri(GL_TEXTURE_2D, name, value);  // nearest, clamped
    return gl;
  }

  // The frame's bytes (RGBA, from the bottom row, `width` × `height`) put
  // into the canvas as they are, over the backdrop `name`.
  show(bytes, width, height, { premultiplied, backdrop }) {
    const gl = this.canvasFor(premultiplied);
    this.canvas.width = width;
    this.canvas.height = height;
    gl.viewport(0, 0, width, height);
    gl.pixelStorei(0x9241 /* GL_UNPACK_PREMULTIPLY_ALPHA_WEBGL */, false);
    gl.texImage2D(GL_TEXTURE_2D, 0, 0x1908 /* GL_RGBA */, width, height, 0, 0x1908, 0x1401 /* GL_UNSIGNED_BYTE */,
                  bytes);
    gl.drawArrays(0x0005 /* GL_TRIANGLE_STRIP */, 0, 4);
    this.backdrop.style.background = backdrops[backdrop].css ?? pageColour();
    this.backdrop.hidden = false;
    this.canvas.hidden = false;
  }

  // The backdrop's colour at a point of the box (RGB bytes): a checkerboard's
  // square there.
  backdropAt(name, x, y) {
    if (name === 'checker')
      return (Math.floor(x / 16) + Math.floor(y / 16)) % 2 === 0 ? [204, 204, 204] : [255, 255, 255];
    const css = backdrops[name].css ?? pageColour();
    return css.match(/\d+/g).slice(0, 3).map(Number);
  }

  hide() {
    this.backdrop.hidden = true;
    if (this.canvas)
      this.canvas.hidden = true;
  }
}
