// What the engine can really do for the order-independent methods, settled
// by trial on each context the first time a method asks, as an extension
// offered is no promise that it renders, blends or reads back true: depth
// textures (the painter's own trial), fragment shaders precise enough for
// the depth buffer's steps, colour targets of half and whole
// floats that a blend of ONE, ONE adds into beyond 1 and finer than a byte,
// and draw buffers that write two such targets in one pass. Each method
// then knows the targets it gets, or why it cannot run, in words.
import { GL_CCW, GL_BACK, GL_COLOR_BUFFER_BIT, GL_UNSIGNED_BYTE, painterOf, screenQuad, screenShader } from './painter.js';
import { orvalisDrawing } from '../gl/drawing.js';

const GL_FRAMEBUFFER = 0x8D40, GL_FRAMEBUFFER_COMPLETE = 0x8CD5, GL_TEXTURE_2D = 0x0DE1;
const GL_COLOR_ATTACHMENT0 = 0x8CE0;

// The colour formats a target can have, the preferred float first: the
// texel type, bytes a pixel, the extensions it needs (to be sampled, to be
// rendered to, to be blended into) and its name in words.
export const formats = {
  half: { type: 0x8D61 /* GL_HALF_FLOAT_OES */, bytes: 8, words: 'half floats',
          extensions: ['OES_texture_half_float', 'EXT_color_buffer_half_float'] },
  float: { type: 0x1406 /* GL_FLOAT */, bytes: 16, words: 'floats',
           extensions: ['OES_texture_float', 'WEBGL_color_buffer_float', 'EXT_float_blend'] },
  bytes: { type: GL_UNSIGNED_BYTE, bytes: 4, words: 'bytes', extensions: [] },
};

const identity = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
const quad = { ...screenQuad, matrix: identity };
const unblended = { blend: false, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW };

// The trial's values: added twice, 1.5 goes past 1, 0.001 is finer than a
// byte (its sum 0.002 would be stored as 0 or 1/255); read back through a
// shader that scales them into bytes, 3 / 4, 0.25, 0.002 × 125, 1 / 2.
const added = [1.5, 0.125, 0.001, 0.5], scale = [0.25, 1, 125, 0.5], expected = [191, 64, 64, 128];

// A float target's texels as bytes, each channel times `scale`: the
// program, made once a painter.
function resolver(p) {
  if (!p.resolve) {
    const program = orvalisDrawing.program(p.gl, screenShader,
      'precision mediump float; uniform sampler2D target; uniform vec2 size; uniform vec4 scale;' +
      'void main() { gl_FragColor = texture2D(target, gl_FragCoord.xy / size) * scale; }');
    const at = (name) => p.gl.getUniformLocation(program, name);
    p.resolve = { program, target: at('target'), size: at('size'), scale: at('scale') };
  }
  return p.resolve;
}
// The colour of the target `name` read back through the resolver, as bytes.
function resolved(p, name, scaleBy) {
  const gl = p.gl, r = resolver(p), from = p.targets.get(name);
  const o = p.target({ name: 'trial bytes', width: 2, height: 2, viewport: [0, 0, 2, 2] }, null);
  p.setModes(unblended);
  gl.useProgram(r.program);
  gl.uniform1i(r.target, 0);
  gl.uniform2f(r.size, 2, 2);
  gl.uniform4f(r.scale, ...scaleBy);
  gl.bindTexture(GL_TEXTURE_2D, from.colour);
  p.vertices(quad);
  return p.read(o, null).slice(0, 4);
}
const near = (got) => got.every((b, k) => Math.abs(b - expected[k]) <= 1);

// Whether a target of `format` is complete, and two quads blended ONE, ONE
// into it add up as floats do.
function tryFormat(p, format) {
  const gl = p.gl;
  if (!format.extensions.every((name) => gl.getExtension(name)))
    return false;
  const space = { name: 'trial float', width: 2, height: 2, viewport: [0, 0, 2, 2] };
  p.target(space, null, { type: format.type });
  let works = gl.checkFramebufferStatus(GL_FRAMEBUFFER) === GL_FRAMEBUFFER_COMPLETE;
  if (works) {
    p.setModes({ ...unblended, blend: true });
    gl.blendFuncSeparate(1, 1, 1, 1);
    gl.blendEquation(0x8006 /* GL_FUNC_ADD */);
    p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT);
    p.drawColour(quad, added);
    p.drawColour(quad, added);
    works = near(resolved(p, 'trial float', scale));
  }
  p.drop('trial float');
  return works;
}

// Whether two targets of `format` are written at once, each its own colour.
function tryDrawBuffers(p, format) {
  const gl = p.gl, ext = gl.getExtension('WEBGL_draw_buffers');
  if (!ext || gl.getParameter(ext.MAX_DRAW_BUFFERS_WEBGL) < 2)
    return null;
  const program = orvalisDrawing.program(gl, screenShader,
    '#extension GL_EXT_draw_buffers : require\nprecision mediump float; uniform vec4 colour;' +
    'void main() { gl_FragData[0] = colour; gl_FragData[1] = colour.wzyx; }');
  const space = { name: 'trial float', width: 2, height: 2, viewport: [0, 0, 2, 2] };
  const second = p.target({ ...space, name: 'trial second' }, null, { type: format.type });
  p.target(space, null, { type: format.type });
  gl.framebufferTexture2D(GL_FRAMEBUFFER, ext.COLOR_ATTACHMENT1_WEBGL, GL_TEXTURE_2D, second.colour, 0);
  ext.drawBuffersWEBGL([GL_COLOR_ATTACHMENT0, ext.COLOR_ATTACHMENT1_WEBGL]);
  let works = gl.checkFramebufferStatus(GL_FRAMEBUFFER) === GL_FRAMEBUFFER_COMPLETE;
  if (works) {
    p.setModes(unblended);
    p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT);
    gl.useProgram(program);
    gl.uniform4f(gl.getUniformLocation(program, 'colour'), 0.75, 0.25, 0.25, 0.5);
    p.vertices(quad);
    ext.drawBuffersWEBGL([GL_COLOR_ATTACHMENT0]);
    works = near(resolved(p, 'trial float', [1, 1, 1, 1])) &&
      resolved(p, 'trial second', [1, 1, 1, 1]).every((b, k) => Math.abs(b - [128, 64, 64, 191][k]) <= 1);
  }
  gl.deleteProgram(program);
  p.drop('trial float');
  p.drop('trial second');
  p.drop('trial bytes');
  return works ? ext : null;
}

// The engine's capabilities on `gl`, tried once (the painter keeps them):
// `depthTextures`, `highp` (fragment shaders precise enough for the depth
// buffer's 24 bits), `format` (the best colour format that adds as floats
// do, else bytes) and `drawBuffers` (the extension, where two targets of
// that format are written at once, else null).
export function capabilitiesOf(gl) {
  const p = painterOf(gl);
  if (!p.capabilities) {
    const depthTextures = p.storedWorks();
    const name = ['half', 'float'].find((n) => tryFormat(p, formats[n])) ?? 'bytes';
    const drawBuffers = name === 'bytes' ? null : tryDrawBuffers(p, formats[name]);
    p.drop('trial bytes');
    p.capabilities = { depthTextures, highp: p.precision === 'highp', format: name, drawBuffers };
  }
  return p.capabilities;
}

// What the painter's targets named from `prefix` take: how many, and their
// bytes, colour in its format and depth (a buffer or a texture, depth and
// stencil in 4 bytes a pixel).
export function targetsOf(gl, prefix) {
  const bytesOf = Object.fromEntries(Object.values(formats).map((f) => [f.type, f.bytes]));
  let targets = 0, bytes = 0;
  for (const [name, o] of painterOf(gl).targets)
    if (name.startsWith(prefix)) {
      ++targets;
      bytes += o.width * o.height * (bytesOf[o.type] + (o.depth || o.depthTexture ? 4 : 0));
    }
  return { targets, bytes };
}
