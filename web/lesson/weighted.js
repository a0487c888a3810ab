// Weighted blended transparency on the GPU, in any order, nothing sorted:
// every fragment of every face adds (C·α·w, α) to the accumulation target
// and (α·w, 0, 0, α) to the second, one blend state for both,
// blendFuncSeparate(ONE, ONE, ZERO, ONE_MINUS_SRC_ALPHA) over a clear of
// (0, 0, 0, 1): the first's alpha becomes the revealage, the product of
// every 1 − α, and the second's red the sum of α·w. Then the composite, the
// accumulated colour ÷ Σα·w × (1 − revealage) + the clear colour ×
// revealage. Both targets are written in one pass where the engine has draw
// buffers, else in a pass each; in the best float format it adds in
// (capable.js). The weights and their formulas are blend.js's.
import { orvalisDrawing } from '../gl/drawing.js';
import { weights } from './blend.js';
import { capabilitiesOf, formats } from './capable.js';
import { GL_BACK, GL_CCW, GL_COLOR_BUFFER_BIT, painterOf, screenQuad, screenShader } from './painter.js';

const GL_TEXTURE_2D = 0x0DE1, GL_TEXTURE0 = 0x84C0, GL_FRAMEBUFFER = 0x8D40, GL_COLOR_ATTACHMENT0 = 0x8CE0;
// What a step shows: the accumulated colour ÷ Σα·w, the revealage in grey
// (white where all of the clear colour still shows), and the composite.
export const shows = ['accumulate', 'revealage', 'composite'];

// The vertex shader of a drawing with its eye distance, z, for the weight.
const vertexShader = 'attribute vec3 position; attribute vec2 st; uniform mat4 matrix; uniform mat4 eye;' +
  'varying vec2 v; varying float z;' +
  'void main() { v = st; gl_Position = matrix * vec4(position, 1.0); z = (eye * vec4(position, 1.0)).z; }';

// The accumulating program of a weight, in one pass over draw buffers or
// one target a pass (`which`), made once a painter and weight.
function accumulating(p, weightName, drawBuffers) {
  const key = `weighted ${weightName} ${drawBuffers ? 'both' : 'each'}`;
  if (!p[key]) {
    const gl = p.gl;
    const write = 'float a = max(colour.a, opaque), d = gl_FragCoord.z; float w = ' + weights[weightName].glsl + ';' +
      'vec4 accumulated = vec4(colour.rgb * a * w, a), sums = vec4(a * w, 0.0, 0.0, a);' +
      (drawBuffers ? 'gl_FragData[0] = accumulated; gl_FragData[1] = sums;'
                   : 'gl_FragColor = which < 0.5 ? accumulated : sums;');
    const fragment = orvalisDrawing.fragmentShader(p.precision,
      'varying float z; uniform float opaque; uniform float which;', '', write);
    const program = orvalisDrawing.program(gl, vertexShader,
                                           (drawBuffers ? '#extension GL_EXT_draw_buffers : require\n' : '') + fragment);
    const at = (name) => gl.getUniformLocation(program, name);
    p[key] = { program, matrix: at('matrix'), eye: at('eye'), kind: at('kind'), image: at('image'),
               opaque: at('opaque'), which: at('which') };
  }
  return p[key];
}
function compositing(p) {
  if (!p.composite) {
    const gl = p.gl;
    const program = orvalisDrawing.program(gl, screenShader,
      `precision ${p.precision} float; uniform sampler2D accumulated, sums; uniform vec2 size; uniform vec3 background;` +
      'uniform float show;' +
      'void main() { vec2 at = gl_FragCoord.xy / size; vec4 c = texture2D(accumulated, at);' +
      '  float sum = texture2D(sums, at).r, revealage = c.a;' +
      '  vec3 mean = sum > 0.0 ? c.rgb / sum : background;' +
      '  gl_FragColor = vec4(show < 0.5 ? mean : show < 1.5 ? vec3(revealage)' +
      '                      : mean * (1.0 - revealage) + background * revealage, 1.0); }');
    const at = (name) => gl.getUniformLocation(program, name);
    p.composite = { program, accumulated: at('accumulated'), sums: at('sums'), size: at('size'),
                    background: at('background'), show: at('show') };
  }
  return p.composite;
}

const flat = { blend: false, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW };

// Weighted blended transparency of `scene` in `space`, with the weight
// `weightName`, in `format` (else the engine's best), with draw buffers
// where the engine has them and `drawBuffers` is not false. Where `read`:
// what each step shows (`pictures`, RGBA bytes from the bottom row, in the
// order of `shows`). Where `screen`: the step `show` (the composite unless
// said) on the drawing buffer, pixel for pixel. Says its passes (over the
// scene's faces, and over the whole target) and its targets' format.
export function weightedBlended(gl, scene, space, weightName, { read = true, screen = false, show = 2, format,
                                                                 drawBuffers = true } = {}) {
  const p = painterOf(gl), can = capabilitiesOf(gl);
  const formatName = format ?? can.format, type = formats[formatName].type;
  const ext = drawBuffers ? can.drawBuffers : null;
  const sums = p.target({ ...space, name: `${space.name} weighted sums` }, null, { type, depth: false });
  p.clearTo([0, 0, 0, 1], GL_COLOR_BUFFER_BIT);
  const accumulated = p.target({ ...space, name: `${space.name} weighted` }, null, { type, depth: false });
  if (ext) {
    gl.framebufferTexture2D(GL_FRAMEBUFFER, ext.COLOR_ATTACHMENT1_WEBGL, GL_TEXTURE_2D, sums.colour, 0);
    ext.drawBuffersWEBGL([GL_COLOR_ATTACHMENT0, ext.COLOR_ATTACHMENT1_WEBGL]);
  }
  p.clearTo([0, 0, 0, 1], GL_COLOR_BUFFER_BIT);
  const a = accumulating(p, weightName, !!ext);
  p.setModes({ ...flat, blend: true });
  gl.blendFuncSeparate(1, 1, 0, 0x0303 /* GL_ONE_MINUS_SRC_ALPHA */);
  gl.blendEquation(0x8006 /* GL_FUNC_ADD */);
  gl.useProgram(a.program);
  gl.uniform1i(a.image, 0);
  const passes = ext ? [0] : [0, 1];
  for (const which of passes) {
    if (which === 1)
      p.target({ ...space, name: `${space.name} weighted sums` }, null, { type, depth: false });
    gl.uniform1f(a.which, which);
    for (const face of scene.faces) {
      gl.uniformMatrix4fv(a.matrix, false, face.matrix);
      gl.uniformMatrix4fv(a.eye, false, face.eye);
      gl.uniform2f(a.kind, face.colour, face.alpha);
      gl.uniform1f(a.opaque, face.modes.blend ? 0 : 1);
      gl.bindTexture(GL_TEXTURE_2D, face.texture || p.white);
      p.vertices(face);
    }
  }
  if (ext) {
    // The accumulation target alone again, as every other target is drawn.
    p.target({ ...space, name: `${space.name} weighted` }, null, { type, depth: false });
    ext.drawBuffersWEBGL([GL_COLOR_ATTACHMENT0]);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, ext.COLOR_ATTACHMENT1_WEBGL, GL_TEXTURE_2D, null, 0);
  }
  const c = compositing(p), clear = scene.clearColour;
  const composite = (width, height, step) => {
    gl.viewport(0, 0, width, height);
    p.setModes(flat);
    gl.useProgram(c.program);
    gl.uniform1i(c.accumulated, 0);
    gl.uniform1i(c.sums, 1);
    gl.uniform2f(c.size, width, height);
    gl.uniform3f(c.background, clear[0], clear[1], clear[2]);
    gl.uniform1f(c.show, step);
    gl.activeTexture(GL_TEXTURE0 + 1);
    gl.bindTexture(GL_TEXTURE_2D, sums.colour);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, accumulated.colour);
    p.vertices(screenQuad);
  };
  const pictures = [];
  if (read)
    for (const step of shows.keys()) {
      const shown = p.target({ ...space, name: `${space.name} weighted shown` }, null, { depth: false });
      composite(shown.width, shown.height, step);
      pictures.push(p.read(shown, null));
    }
  if (screen) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, null);
    composite(space.width, space.height, show);
  }
  return { pictures, passes: { geometry: passes.length, screen: 1 }, format: formatName };
}
