// Depth peeling, front to back, on the GPU: layer k keeps, at every pixel,
// the nearest fragment behind layer k - 1's, tested against that layer's
// depth, read from the depth texture it was drawn with, or where the engine
// has none, from that depth packed into a target of bytes; each layer then
// blended under the ones before it, blendFuncSeparate(DST_ALPHA, ONE, ZERO,
// ONE_MINUS_SRC_ALPHA) over a clear of alpha 1, whose alpha is then how much
// of what lies behind still shows, in the best float target the engine has
// (capable.js: in bytes the sums drift by a step a layer); then the layers
// so far over the scene's clear colour.
import { orvalisDrawing } from '../gl/drawing.js';
import { capabilitiesOf, formats } from './capable.js';
import { frontFacing } from './describe.js';
import { GL_BACK, GL_CCW, GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, painterOf, screenQuad, screenShader } from './painter.js';

const GL_TEXTURE_2D = 0x0DE1, GL_TEXTURE0 = 0x84C0, GL_FRAMEBUFFER = 0x8D40;
// A fragment's depth in the depth buffer's 24-bit steps, from its clip z
// and w (`zw`), as the painter packs depth where there are no depth
// textures; and that depth packed into a colour of bytes, alpha 1.
const steps = 'float stepsOf(vec2 zw) { return min(floor((zw.x / zw.y * 0.5 + 0.5) * 16777215.0 + 0.5), 16777215.0); }' +
  'vec4 packDepth(float d) { float r = floor(d / 65536.0); d -= r * 65536.0; float g = floor(d / 256.0);' +
  '  return vec4(r, g, d - g * 256.0, 255.0) / 255.0; }';
// The peel's programs, made with the painter's other GL objects and gone
// with them when the context is lost. A fragment no farther than the layer
// before's, as the depth buffer's 24-bit steps round them, is that layer's
// or nearer: left out. A face GL 1.1 draws unblended covers what lies
// behind it: alpha 1. Where there are no depth textures the layer before's
// depth is read packed in bytes (where it has none, nothing lies behind),
// and each layer is drawn twice: its colour, then its depth packed.
function programsOf(p) {
  if (!p.peel) {
    const gl = p.gl;
    const colour = 'gl_FragColor = vec4(colour.rgb, max(colour.a, opaque));';
    const uniforms = 'uniform sampler2D previous; uniform vec2 size; uniform float first; uniform float opaque;';
    const peel = orvalisDrawing.program(gl, orvalisDrawing.vertexShader, orvalisDrawing.fragmentShader(p.precision,
      uniforms, 'if (first < 0.5 && floor(gl_FragCoord.z * 16777215.0 + 0.5) <= ' +
      'floor(texture2D(previous, gl_FragCoord.xy / size).r * 16777215.0 + 0.5)) discard;', colour));
    const vertexWithDepth = 'attribute vec3 position; attribute vec2 st; uniform mat4 matrix; varying vec2 v;' +
      'varying vec2 zw; void main() { v = st; gl_Position = matrix * vec4(position, 1.0); zw = gl_Position.zw; }';
    const inBytes = orvalisDrawing.program(gl, vertexWithDepth, orvalisDrawing.fragmentShader(p.precision,
      uniforms + 'uniform float pack; varying vec2 zw;' + steps,
      'float d = stepsOf(zw); if (first < 0.5) { vec4 b = floor(texture2D(previous, gl_FragCoord.xy / size) * 255.0 + 0.5);' +
      '  if (b.a < 0.5 || d <= b.r * 65536.0 + b.g * 256.0 + b.b) discard; }',
      `if (pack > 0.5) gl_FragColor = packDepth(d); else ${colour}`));
    const under = orvalisDrawing.program(gl, screenShader,
      'precision mediump float; uniform sampler2D layer; uniform vec2 size;' +
      'void main() { vec4 c = texture2D(layer, gl_FragCoord.xy / size); gl_FragColor = vec4(c.rgb * c.a, c.a); }');
    const over = orvalisDrawing.program(gl, screenShader,
      'precision mediump float; uniform sampler2D under; uniform vec2 size; uniform vec3 background;' +
      'void main() { vec4 c = texture2D(under, gl_FragCoord.xy / size);' +
      '  gl_FragColor = vec4(c.rgb + c.a * background, 1.0); }');
    const at = (program, names) => Object.fromEntries(names.map((n) => [n, gl.getUniformLocation(program, n)]));
    const peeling = ['matrix', 'kind', 'image', 'previous', 'size', 'first', 'opaque', 'pack'];
    p.peel = { peel: { program: peel, ...at(peel, peeling) }, inBytes: { program: inBytes, ...at(inBytes, peeling) },
               under: { program: under, ...at(under, ['layer', 'size']) },
               over: { program: over, ...at(over, ['under', 'size', 'background']) } };
  }
  return p.peel;
}

const flat = { blend: false, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW };

// `layers` layers of `scene` in `space`, the target of bytes, half or
// whole floats the engine adds in (`format`, else its best). Where `read`:
// after each layer, the layers so far over the clear colour (RGBA bytes,
// from the bottom row, `pictures`), and how many pixels got a fragment in
// it (`counts`). Where `screen`: the whole peel over the clear colour on the
// drawing buffer, pixel for pixel (`space` then the buffer's). Against
// depth textures where the engine has them, unless `depthTextures` says.
export function depthPeel(gl, scene, space, layers, { read = true, screen = false, format, depthTextures } = {}) {
  const p = painterOf(gl), can = capabilitiesOf(gl), stored = depthTextures ?? can.depthTextures;
  const programs = programsOf(p), { under, over } = programs, peel = stored ? programs.peel : programs.inBytes;
  const type = formats[format ?? can.format].type;
  const clear = scene.clearColour;
  const name = (what) => ({ ...space, name: `${space.name} peel ${what}` });
  const acc = p.target(name('under'), null, { type, depth: false });
  p.clearTo([0, 0, 0, 1], GL_COLOR_BUFFER_BIT);
  const pictures = [], counts = [];
  // Of two fragments at one depth the layer keeps the one drawn first, as
  // the exact result keeps the one the two culled passes draw first: a face
  // turned away before one facing the eye, then the scene's order.
  const n = scene.faces.length;
  const faces = scene.faces.map((face, i) => [face, (frontFacing(face) ? n : 0) + i]).sort((a, b) => a[1] - b[1])
    .map(([face]) => face);
  // The layers so far over the clear colour, into the bound framebuffer.
  const overClear = (width, height) => {
    gl.viewport(0, 0, width, height);
    p.setModes(flat);
    gl.useProgram(over.program);
    gl.uniform1i(over.under, 0);
    gl.uniform2f(over.size, width, height);
    gl.uniform3f(over.background, clear[0], clear[1], clear[2]);
    gl.bindTexture(GL_TEXTURE_2D, acc.colour);
    p.vertices(screenQuad);
  };
  // The layer's fragments, in the target bound: its colours, or (`pack`)
  // its depths packed, tested against the layer before's depth `before`.
  const drawLayer = (k, before, pack) => {
    p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p.setModes({ ...flat, depth: true });
    gl.useProgram(peel.program);
    gl.uniform1i(peel.image, 0);
    gl.uniform1i(peel.previous, 1);
    gl.uniform2f(peel.size, space.width, space.height);
    gl.uniform1f(peel.first, k === 0 ? 1 : 0);
    gl.uniform1f(peel.pack, pack ? 1 : 0);
    gl.activeTexture(GL_TEXTURE0 + 1);
    gl.bindTexture(GL_TEXTURE_2D, before);
    gl.activeTexture(GL_TEXTURE0);
    for (const face of faces) {
      gl.uniformMatrix4fv(peel.matrix, false, face.matrix);
      gl.uniform2f(peel.kind, face.colour, face.alpha);
      gl.uniform1f(peel.opaque, face.modes.blend ? 0 : 1);
      gl.bindTexture(GL_TEXTURE_2D, face.texture || p.white);
      p.vertices(face);
    }
  };
  for (let k = 0; k < layers; ++k) {
    let o, depths;
    if (stored) {
      o = p.target(name(k % 2), null, { stored: true });
      drawLayer(k, k ? p.targets.get(`${space.name} peel ${(k + 1) % 2} stored`).depthTexture : null, false);
      if (read)
        depths = p.read(p.packStored(name(k % 2), null), null);
    } else {
      const before = k ? p.targets.get(`${space.name} peel depth ${(k + 1) % 2}`).colour : null;
      const packed = p.target(name(`depth ${k % 2}`), null);
      drawLayer(k, before, true);
      if (read)
        depths = p.read(packed, null);
      o = p.target(name(k % 2), null);
      drawLayer(k, before, false);
    }
    if (read) {
      // A pixel whose depth is still the clear's got none.
      let count = 0;
      for (let i = 0; i < depths.length; i += 4)
        count += depths[i + 3] === 255 && (depths[i] & depths[i + 1] & depths[i + 2]) !== 255 ? 1 : 0;
      counts.push(count);
    }
    // Under the layers before it.
    p.target(name('under'), null, { type, depth: false });
    gl.viewport(0, 0, acc.width, acc.height);
    p.setModes({ ...flat, blend: true });
    gl.blendFuncSeparate(0x0304 /* GL_DST_ALPHA */, 1, 0, 0x0303 /* GL_ONE_MINUS_SRC_ALPHA */);
    gl.blendEquation(0x8006 /* GL_FUNC_ADD */);
    gl.useProgram(under.program);
    gl.uniform1i(under.layer, 0);
    gl.uniform2f(under.size, acc.width, acc.height);
    gl.bindTexture(GL_TEXTURE_2D, o.colour);
    p.vertices(screenQuad);
    if (read) {
      const shown = p.target(name('shown'), null, { depth: false });
      overClear(shown.width, shown.height);
      pictures.push(p.read(shown, null));
    }
  }
  if (screen) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, null);
    overClear(space.width, space.height);
  }
  // Its passes: over the scene's faces, and over the whole target.
  return { pictures, counts, passes: { geometry: layers * (stored ? 1 : 2), screen: layers + 1 } };
}
