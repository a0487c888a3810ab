// The lesson's own drawing on the viewer's context: a scene's drawings drawn
// as GL 1.1 draws them, by the GL layer's own drawing of one (drawing.js:
// its shaders, white texture, vertex layout and primitives), or each in one
// colour of the lesson's choosing, or its depth; on the screen or off it, in
// a colour texture of 8 bits a channel with a depth buffer (or a depth
// texture), one target for each space it is drawn in. It knows a drawing
// only as a scene gives it, and nothing of who made the scene.
//
// Its callers draw inside the record's withGL, whose owner of the context's
// state puts it all back; the painter sets what it draws with, the scene's
// blend factors included (`blendOf`), and puts nothing back.

import { orvalisDrawing } from '../gl/drawing.js';

const GL_TEXTURE_2D = 0x0DE1;
const GL_ARRAY_BUFFER = 0x8892;
const GL_ELEMENT_ARRAY_BUFFER = 0x8893;
const GL_FRAMEBUFFER = 0x8D40;
const GL_RENDERBUFFER = 0x8D41;
const GL_RGBA = 0x1908;
export const GL_UNSIGNED_BYTE = 0x1401;
const GL_BLEND = 0x0BE2;
const GL_DEPTH_TEST = 0x0B71;
const GL_CULL_FACE = 0x0B44;
const GL_SCISSOR_TEST = 0x0C11;
export const GL_COLOR_BUFFER_BIT = 0x4000;
export const GL_DEPTH_BUFFER_BIT = 0x0100;
export const GL_CCW = 0x0901;
export const GL_FRONT = 0x0404;
export const GL_BACK = 0x0405;
export const GL_FRONT_AND_BACK = 0x0408;
const GL_QUADS = 0x0007;
// The vertex shader of a pass over the whole target: the quad's corners as they are.
export const screenShader = 'attribute vec3 position; void main() { gl_Position = vec4(position, 1.0); }';
// A quad over the whole target, its texture coordinates from the bottom left.
export const screenQuad = { mode: GL_QUADS, count: 4, vertices: new Float32Array([-1, -1, 0, 0, 0, 1, -1, 0, 1, 0,
                                                                                   1, 1, 0, 1, 1, -1, 1, 0, 0, 1]) };

// One painter for each context, made as the lesson first draws on it. Its
// GL objects go with the context: lost, the painter goes too, and one is
// made afresh on the context the browser gives back.
const painters = new WeakMap();
export function painterOf(gl) {
  if (!painters.has(gl)) {
    painters.set(gl, new Painter(gl));
    gl.canvas.addEventListener('webglcontextlost', () => painters.delete(gl), { once: true });
  }
  return painters.get(gl);
}

class Painter {
  constructor(gl) {
    this.gl = gl;
    const flat = orvalisDrawing.program(gl,
      'attribute vec3 position; uniform mat4 matrix; void main() { gl_Position = matrix * vec4(position, 1.0); }',
      'precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }');
    // Each fragment's depth (as the depth test sees it, 0 to 1) in 24 bits
    // of red, green and blue, alpha telling that the face reached the pixel.
    // From its clip z and w, each interpolated as the rasterizer does, in
    // the fragment shader's high precision where it has one: gl_FragCoord
    // may have no more than medium, and 24 bits need high.
    const high = gl.getShaderPrecisionFormat(0x8B30 /* GL_FRAGMENT_SHADER */, 0x8DF2 /* GL_HIGH_FLOAT */);
    this.precision = high && high.precision >= 23 ? 'highp' : 'mediump';
    const precise = `precision ${this.precision} float;`;
    const depth = orvalisDrawing.program(gl,
      'attribute vec3 position; uniform mat4 matrix; varying vec2 zw;' +
      'void main() { gl_Position = matrix * vec4(position, 1.0); zw = gl_Position.zw; }',
      precise + 'varying vec2 zw;' +
      'void main() { float d = min(floor((zw.x / zw.y * 0.5 + 0.5) * 16777215.0 + 0.5), 16777215.0);' +
      '  float r = floor(d / 65536.0); d -= r * 65536.0; float g = floor(d / 256.0);' +
      '  gl_FragColor = vec4(r, g, d - g * 256.0, 255.0) / 255.0; }');
    this.depth = { program: depth, matrix: gl.getUniformLocation(depth, 'matrix') };
    // Where depth textures can be had, the depth the depth test itself
    // stores, read from the texture it was stored in, in the same 24 bits;
    // tried once (storedWorks), as an engine may give a depth texture that
    // reads back as something else.
    this.depthTextures = !!gl.getExtension('WEBGL_depth_texture');
    this.tried = false;
    if (this.depthTextures) {
      const stored = orvalisDrawing.program(gl,
        screenShader,
        precise +
        'uniform sampler2D stored; uniform vec2 size;' +
        'void main() { float d = min(floor(texture2D(stored, gl_FragCoord.xy / size).r * 16777215.0 + 0.5), 16777215.0);' +
        '  float r = floor(d / 65536.0); d -= r * 65536.0; float g = floor(d / 256.0);' +
        '  gl_FragColor = vec4(r, g, d - g * 256.0, 255.0) / 255.0; }');
      this.stored = { program: stored, size: gl.getUniformLocation(stored, 'size') };
    }
    this.textured = orvalisDrawing.textured(gl);
    this.flat = { program: flat, matrix: gl.getUniformLocation(flat, 'matrix'),
                  colour: gl.getUniformLocation(flat, 'colour') };
    this.buffer = gl.createBuffer();
    this.indices = gl.createBuffer();
    this.quads = { quads: 0 };
    this.white = orvalisDrawing.white(gl);
    this.targets = new Map();
  }

  // The state every drawing here starts from: the lesson's buffers and
  // attributes.
  begin() {
    const gl = this.gl;
    gl.bindBuffer(GL_ARRAY_BUFFER, this.buffer);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, this.indices);
    orvalisDrawing.layout(gl);
  }

  // The blend factors the scene was drawn with, for the drawings that blend.
  blendOf(scene) {
    const b = scene.blend;
    this.gl.blendFuncSeparate(b[0], b[1], b[2], b[3]);
  }

  setModes(modes) {
    const gl = this.gl;
    for (const [cap, on] of [[GL_BLEND, modes.blend], [GL_DEPTH_TEST, modes.depth], [GL_CULL_FACE, modes.cull]]) {
      if (on)
        gl.enable(cap);
      else
        gl.disable(cap);
    }
    gl.cullFace(modes.cullFace);
    gl.frontFace(modes.frontFace);
    // GL 1.1 writes depth wherever the test passes, unless a method says not.
    gl.depthMask(modes.depthWrite !== false);
  }

  clearTo(rgba, mask) {
    this.gl.clearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    this.gl.clear(mask);
  }

  // A drawing's vertices, as its primitive, in whatever program is in use.
  vertices(drawing) {
    orvalisDrawing.vertices(this.gl, this.quads, drawing);
  }

  // A drawing as GL 1.1 draws it, in the modes now set.
  draw(drawing) {
    const gl = this.gl, t = this.textured;
    gl.useProgram(t.program);
    gl.uniformMatrix4fv(t.matrix, false, drawing.matrix);
    gl.uniform2f(t.kind, drawing.colour, drawing.alpha);
    gl.bindTexture(GL_TEXTURE_2D, drawing.texture || this.white);
    this.vertices(drawing);
  }

  // A drawing in one colour (bytes), its own coverage in the modes now set.
  drawFlat(drawing, rgba) {
    this.drawColour(drawing, rgba.map((c) => c / 255));
  }
  // The same in a colour of any size (a float target keeps more than 1).
  drawColour(drawing, rgba) {
    const gl = this.gl, f = this.flat;
    gl.useProgram(f.program);
    gl.uniformMatrix4fv(f.matrix, false, drawing.matrix);
    gl.uniform4f(f.colour, rgba[0], rgba[1], rgba[2], rgba[3]);
    this.vertices(drawing);
  }

  // A drawing's depth at each pixel it reaches (packed, see above).
  drawDepth(drawing) {
    const gl = this.gl, d = this.depth;
    gl.useProgram(d.program);
    gl.uniformMatrix4fv(d.matrix, false, drawing.matrix);
    this.vertices(drawing);
  }

  // The depth the depth test stored in the target of `space` (made with a
  // depth texture, see target), packed as drawDepth packs it, into the
  // space's second target; that target bound.
  packStored(space, pixel) {
    const gl = this.gl, o = this.target(space, pixel, { stored: true });
    const into = this.target({ ...space, name: `${space.name} packed` }, pixel, { depth: false });
    gl.viewport(0, 0, into.width, into.height);
    this.setModes({ blend: false, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW });
    gl.useProgram(this.stored.program);
    gl.uniform2f(this.stored.size, into.width, into.height);
    gl.bindTexture(GL_TEXTURE_2D, o.depthTexture);
    this.vertices(screenQuad);
    return into;
  }

  // Whether a quad at a quarter of the depth range reads back from its
  // depth texture as that depth, to a 24-bit step or two (not the other way
  // round, nor another channel); where it does not, depth textures are left
  // alone from then on.
  storedWorks() {
    if (!this.depthTextures || this.tried)
      return this.depthTextures;
    this.tried = true;
    const space = { name: 'trial', width: 2, height: 2, viewport: [0, 0, 2, 2] };
    const o = this.target(space, null, { stored: true });
    this.setModes({ blend: false, depth: true, cull: false, cullFace: GL_BACK, frontFace: GL_CCW });
    this.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const quad = { mode: GL_QUADS, count: 4, matrix: new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]),
                   vertices: new Float32Array([-1, -1, -0.5, 0, 0, 1, -1, -0.5, 1, 0, 1, 1, -0.5, 1, 1,
                                               -1, 1, -0.5, 0, 1]) };
    this.drawFlat(quad, [255, 255, 255, 255]);
    const bytes = this.read(this.packStored(space, null), null);
    const q = bytes[0] * 65536 + bytes[1] * 256 + bytes[2];
    this.depthTextures = bytes[3] === 255 && Math.abs(q - 16777215 / 4) <= 2;
    this.drop('trial stored');
    this.drop('trial packed');
    return this.depthTextures;
  }

  // A target's GL objects let go, and the target forgotten.
  drop(name) {
    const gl = this.gl, o = this.targets.get(name);
    if (!o)
      return;
    gl.deleteFramebuffer(o.framebuffer);
    gl.deleteTexture(o.colour);
    gl.deleteRenderbuffer(o.depth);
    gl.deleteTexture(o.depthTexture);
    this.targets.delete(name);
  }

  // A picture of `width` × `height` (RGBA, from the bottom row) over the
  // whole drawing buffer, each of its pixels the buffer's nearest: the
  // program's window as the screen shows it.
  showPicture(bytes, width, height) {
    const gl = this.gl, t = this.textured;
    this.begin();
    gl.bindFramebuffer(GL_FRAMEBUFFER, null);
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    if (!this.picture)
      this.picture = gl.createTexture();
    gl.bindTexture(GL_TEXTURE_2D, this.picture);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    gl.texParameteri(GL_TEXTURE_2D, 0x2801 /* GL_TEXTURE_MIN_FILTER */, 0x2600 /* GL_NEAREST */);
    gl.texParameteri(GL_TEXTURE_2D, 0x2800 /* GL_TEXTURE_MAG_FILTER */, 0x2600);
    for (const wrap of [0x2802 /* GL_TEXTURE_WRAP_S */, 0x2803 /* GL_TEXTURE_WRAP_T */])
      gl.texParameteri(GL_TEXTURE_2D, wrap, 0x812F /* GL_CLAMP_TO_EDGE */);
    this.setModes({ blend: false, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW });
    gl.useProgram(t.program);
    gl.uniformMatrix4fv(t.matrix, false, new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]));
    gl.uniform2f(t.kind, 1, 1);
    this.vertices(screenQuad);
  }

  // The first `count` of `draws` on the screen, each in its own modes,
  // after the scene's clear, in the viewport the program has there.
  show(scene, draws, count) {
    this.begin();
    this.gl.bindFramebuffer(GL_FRAMEBUFFER, null);
    this.clearTo(scene.clearColour, scene.clear);
    this.blendOf(scene);
    for (const drawing of draws.slice(0, count)) {
      this.setModes(drawing.modes);
      this.draw(drawing);
    }
  }

  // The target of a space ({name, width, height, viewport}), bound, with
  // its viewport set; limited to `pixel` ([x, y] from the bottom) where
  // given. Its colour is of `type` (a texel type: bytes, half or whole
  // floats, capable.js); its depth, unless `depth` is false, a depth
  // buffer, or where `stored`, a depth texture.
  target(space, pixel, { stored = false, type = GL_UNSIGNED_BYTE, depth = true } = {}) {
    const gl = this.gl, name = stored ? `${space.name} stored` : space.name;
    let o = this.targets.get(name);
    if (!o || o.width !== space.width || o.height !== space.height || o.type !== type) {
      this.drop(name);
      o = { width: space.width, height: space.height, type, framebuffer: gl.createFramebuffer(),
            colour: null, depth: null, depthTexture: null };
      this.targets.set(name, o);
      const texture = () => {
        const t = gl.createTexture();
        gl.bindTexture(GL_TEXTURE_2D, t);
        gl.texParameteri(GL_TEXTURE_2D, 0x2801 /* GL_TEXTURE_MIN_FILTER */, 0x2600 /* GL_NEAREST */);
        gl.texParameteri(GL_TEXTURE_2D, 0x2800 /* GL_TEXTURE_MAG_FILTER */, 0x2600);
        for (const wrap of [0x2802 /* GL_TEXTURE_WRAP_S */, 0x2803 /* GL_TEXTURE_WRAP_T */])
          gl.texParameteri(GL_TEXTURE_2D, wrap, 0x812F /* GL_CLAMP_TO_EDGE */);
        return t;
      };
      o.colour = texture();
      gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, o.width, o.height, 0, GL_RGBA, type, null);
      gl.bindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
      gl.framebufferTexture2D(GL_FRAMEBUFFER, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, GL_TEXTURE_2D, o.colour, 0);
      if (stored) {
        // Depth and stencil, 24 and 8 bits, as the other targets' buffers.
        o.depthTexture = texture();
        gl.texImage2D(GL_TEXTURE_2D, 0, 0x84F9 /* GL_DEPTH_STENCIL */, o.width, o.height, 0, 0x84F9,
                      0x84FA /* GL_UNSIGNED_INT_24_8_WEBGL */, null);
        gl.framebufferTexture2D(GL_FRAMEBUFFER, 0x821A /* GL_DEPTH_STENCIL_ATTACHMENT */, GL_TEXTURE_2D,
                                o.depthTexture, 0);
      } else if (depth) {
        o.depth = gl.createRenderbuffer();
        gl.bindRenderbuffer(GL_RENDERBUFFER, o.depth);
        gl.renderbufferStorage(GL_RENDERBUFFER, 0x84F9 /* GL_DEPTH_STENCIL */, o.width, o.height);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, 0x821A /* GL_DEPTH_STENCIL_ATTACHMENT */, GL_RENDERBUFFER,
                                   o.depth);
      }
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
    const v = space.viewport;
    gl.viewport(v[0], v[1], v[2], v[3]);
    if (pixel) {
      gl.enable(GL_SCISSOR_TEST);
      gl.scissor(pixel[0], pixel[1], 1, 1);
    } else {
      gl.disable(GL_SCISSOR_TEST);
    }
    this.begin();
    return o;
  }

  // The bound target's bytes in `box` ({x, y, width, height}, from the
  // bottom), RGBA, from its bottom row; into `into` where given.
  readBox(box, into) {
    const bytes = into || new Uint8Array(box.width * box.height * 4);
    this.gl.readPixels(box.x, box.y, box.width, box.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return bytes;
  }

  // The target's bytes (RGBA, from the bottom row), everywhere or at `pixel`.
  read(o, pixel, into) {
    const w = pixel ? 1 : o.width, h = pixel ? 1 : o.height;
    const bytes = into || new Uint8Array(w * h * 4);
    this.gl.readPixels(pixel ? pixel[0] : 0, pixel ? pixel[1] : 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return bytes;
  }
}
