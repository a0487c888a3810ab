// Depth peeling, front to back, on the GPU: layer k keeps, at every pixel,
// the nearest fragment behind layer k - 1's, tested against that layer's
// depth, read from the depth texture it was drawn with; each layer then
// blended under the ones before it, blendFuncSeparate(DST_ALPHA, ONE, ZERO,
// ONE_MINUS_SRC_ALPHA) over a clear of alpha 1, whose alpha is then how much
// of what lies behind still shows. Where the GL has no depth textures it
// cannot peel (null).
import { orvalisDrawing } from '../gl/drawing.js';
import { GL_BACK, GL_CCW, GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, painterOf, screenQuad } from './painter.js';

const GL_TEXTURE_2D = 0x0DE1, GL_TEXTURE0 = 0x84C0;
// The peel's programs, made with the painter's other GL objects and gone
// with them when the context is lost.
function programsOf(p) {
  if (!p.peel) {
    const gl = p.gl;
    // A fragment no farther than the layer before's, within two of the
    // depth buffer's 24-bit steps, is that layer's, or nearer: left out.
    const peel = orvalisDrawing.program(gl, orvalisDrawing.vertexShader, orvalisDrawing.fragmentShader(p.precision,
      'uniform sampler2D previous; uniform vec2 size; uniform float first;',
      'if (first < 0.5 && gl_FragCoord.z <= texture2D(previous, gl_FragCoord.xy / size).r + 2.0 / 16777215.0) discard;'));
    const under = orvalisDrawing.program(gl, 'attribute vec3 position; void main() { gl_Position = vec4(position, 1.0); }',
      'precision mediump float; uniform sampler2D layer; uniform vec2 size;' +
      'void main() { vec4 c = texture2D(layer, gl_FragCoord.xy / size); gl_FragColor = vec4(c.rgb * c.a, c.a); }');
    const at = (program, names) => Object.fromEntries(names.map((n) => [n, gl.getUniformLocation(program, n)]));
    p.peel = { peel: { program: peel, ...at(peel, ['matrix', 'kind', 'image', 'previous', 'size', 'first']) },
               under: { program: under, ...at(under, ['layer', 'size']) } };
  }
  return p.peel;
}

// `layers` layers of `scene` in `space`: after each, the layers so far
// under-blended (RGBA bytes, from the bottom row: colour, and in alpha how
// much still shows), and how many pixels got a fragment in it.
export function depthPeel(gl, scene, space, layers) {
  const p = painterOf(gl);
  if (!p.storedWorks())
    return null;
  const { peel, under } = programsOf(p);
  const acc = p.target({ ...space, name: 'peel under' }, null);
  p.clearTo([0, 0, 0, 1], GL_COLOR_BUFFER_BIT);
  const pictures = [], counts = [];
  for (let k = 0; k < layers; ++k) {
    const o = p.target({ ...space, name: `peel ${k % 2}` }, null, true);
    const before = k ? p.targets.get(`peel ${(k + 1) % 2} stored`) : null;
    p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p.setModes({ blend: false, depth: true, cull: false, cullFace: GL_BACK, frontFace: GL_CCW });
    gl.useProgram(peel.program);
    gl.uniform1i(peel.image, 0);
    gl.uniform1i(peel.previous, 1);
    gl.uniform2f(peel.size, o.width, o.height);
    gl.uniform1f(peel.first, k === 0 ? 1 : 0);
    gl.activeTexture(GL_TEXTURE0 + 1);
    gl.bindTexture(GL_TEXTURE_2D, before ? before.depthTexture : null);
    gl.activeTexture(GL_TEXTURE0);
    for (const face of scene.faces) {
      gl.uniformMatrix4fv(peel.matrix, false, face.matrix);
      gl.uniform2f(peel.kind, face.colour, face.alpha);
      gl.bindTexture(GL_TEXTURE_2D, face.texture || p.white);
      p.vertices(face);
    }
    // A pixel whose depth is still the clear's got none.
    const depths = p.read(p.packStored({ ...space, name: `peel ${k % 2}` }, null), null);
    let count = 0;
    for (let i = 0; i < depths.length; i += 4)
      count += (depths[i] & depths[i + 1] & depths[i + 2]) === 255 ? 0 : 1;
    counts.push(count);
    // Under the layers before it.
    p.target({ ...space, name: 'peel under' }, null);
    gl.viewport(0, 0, acc.width, acc.height);
    p.setModes({ blend: true, depth: false, cull: false, cullFace: GL_BACK, frontFace: GL_CCW });
    gl.blendFuncSeparate(0x0304 /* GL_DST_ALPHA */, 1, 0, 0x0303 /* GL_ONE_MINUS_SRC_ALPHA */);
    gl.useProgram(under.program);
    gl.uniform1i(under.layer, 0);
    gl.uniform2f(under.size, acc.width, acc.height);
    gl.bindTexture(GL_TEXTURE_2D, o.colour);
    p.vertices(screenQuad);
    pictures.push(p.read(acc, null));
  }
  return { pictures, counts };
}
