// What the GL did with each drawing of a scene drawn by a method, read back
// from the GL itself: the scene's drawings drawn again off the screen, in the
// program's window (where the steps count its pixels) or in the drawing
// buffer (where one pixel of the screen is followed). It takes a scene and
// the drawings a method makes of it, and knows nothing of where they came
// from.
import { boxOf } from './describe.js';
import { fragments } from './exact.js';
import { GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, painterOf } from './painter.js';

// The program's window, at its own size and viewport.
export function windowSpace(scene) {
  const v = scene.viewport;
  return { name: 'window', width: Math.max(1, v[0] + v[2]), height: Math.max(1, v[1] + v[3]), viewport: v };
}
// The drawing buffer, the screen's pixels, at its size and in the viewport
// the program has there now.
export function bufferSpace(gl) {
  return { name: 'buffer', width: gl.drawingBufferWidth, height: gl.drawingBufferHeight,
           viewport: Array.from(gl.getParameter(0x0BA2 /* GL_VIEWPORT */)) };
}

// The modes of a drawing, but for blending (off for the passes that only
// ask which pixels a drawing reached).
const unblended = (modes) => ({ ...modes, blend: false });
const bare = { blend: false, depth: false, cull: false, cullFace: 0x0405, frontFace: 0x0901 };

// What each of `draws` did (everywhere in `space`, or at its pixel `pixel`,
// [x, y] from the bottom): the pixels it covers whatever the modes
// (`covered`); those culling leaves it (`kept`); those that passed the depth
// test (`passed`) and, of the others, which drawing before it holds the
// nearer depth there (`nearer`: drawing index -> pixels); and how many pixels
// it changed (`changed`). `last` is the whole frame's last picture (RGBA,
// from the bottom row); at a pixel, `cleared` is its clear colour, `afters`
// each drawing's colour after it and `source` the colour and alpha each
// brings. Drawn on `gl`, whose state the caller puts back.
export function measure(gl, scene, draws, space, pixel = null) {
  const p = painterOf(gl), n = draws.length;
  const o = p.target(space, pixel);
  const size = pixel ? 4 : o.width * o.height * 4;
  // Where each drawing can change a pixel: the whole space is read once,
  // and then only each drawing's own rectangle.
  const boxes = draws.map((drawing) => (pixel ? { x: 0, y: 0, width: 1, height: 1 } : boxOf(drawing, space, o)));
  const each = (box, visit) => {
    if (!box)
      return;
    for (let y = 0, k = 0; y < box.height; ++y)
      for (let x = 0, at = pixel ? 0 : ((box.y + y) * o.width + box.x) * 4; x < box.width; ++x, at += 4, k += 4)
        visit(at, k);
  };
  const readBox = (box) => (pixel ? p.read(o, pixel) : p.readBox(box));
  const results = draws.map(() => ({ covered: 0, kept: 0, passed: 0, changed: 0, nearer: {} }));
  const covered = [], kept = [];
  // Coverage, 32 drawings to a read: each adds its own bit of a pixel's 32,
  // with blending adding them up, depth test off.
  gl.blendFuncSeparate(1, 1, 1, 1);
  for (let first = 0; first < n; first += 32) {
    [covered, kept].forEach((bits, culling) => {
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT);
      for (let j = first; j < Math.min(n, first + 32); ++j) {
        const m = draws[j].modes, rgba = [0, 0, 0, 0];
        rgba[(j - first) >> 3] = 1 << ((j - first) & 7);
        p.setModes({ blend: true, depth: false, cull: culling ? m.cull : false, cullFace: m.cullFace,
                     frontFace: m.frontFace });
        p.drawFlat(draws[j], rgba);
      }
      bits.push(p.read(o, pixel));
    });
  }
  const b = scene.blend;
  gl.blendFuncSeparate(b[0], b[1], b[2], b[3]);
  const has = (bits, j, at) => (bits[j >> 5][at + ((j & 31) >> 3)] >> (j & 7)) & 1;
  draws.forEach((_, j) => each(boxes[j], (at) => {
    results[j].covered += has(covered, j, at);
    results[j].kept += has(kept, j, at);
  }));
  // The depth test: the drawings in order, in their modes, each in a colour
  // of its own (its index plus one, in red and green). Where a drawing
  // kept a pixel and its colour is not there after it, the colour before it
  // names the drawing whose depth it did not pass.
  p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const ids = new Uint8Array(size);
  draws.forEach((drawing, i) => {
    const r = results[i];
    p.setModes(unblended(drawing.modes));
    p.drawFlat(drawing, [(i + 1) & 255, (i + 1) >> 8, 0, 255]);
    if (!r.kept)
      return;
    const now = readBox(boxes[i]);
    each(boxes[i], (at, k) => {
      if (has(kept, i, at)) {
        if (now[k] + 256 * now[k + 1] === i + 1) {
          r.passed++;
        } else {
          const by = ids[at] + 256 * ids[at + 1] - 1;
          r.nearer[by] = (r.nearer[by] || 0) + 1;
        }
      }
      ids[at] = now[k];
      ids[at + 1] = now[k + 1];
    });
  });
  // What each drawing brings to the pixel, alone.
  const source = [];
  if (pixel)
    for (const drawing of draws) {
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      p.setModes(bare);
      p.draw(drawing);
      source.push(Array.from(p.read(o, pixel)));
    }
  // The frame itself, drawing by drawing.
  p.clearTo(scene.clearColour, scene.clear | GL_COLOR_BUFFER_BIT);
  const frame = p.read(o, pixel);
  const cleared = pixel ? Array.from(frame) : null, afters = [];
  draws.forEach((drawing, i) => {
    p.setModes(drawing.modes);
    p.draw(drawing);
    if (boxes[i]) {
      const now = readBox(boxes[i]);
      each(boxes[i], (at, k) => {
        if (now[k] !== frame[at] || now[k + 1] !== frame[at + 1] || now[k + 2] !== frame[at + 2])
          results[i].changed++;
        frame.set(now.subarray(k, k + 4), at);
      });
    }
    if (pixel)
      afters.push(Array.from(frame));
  });
  p.done(scene);
  return { steps: results, width: o.width, height: o.height, cleared, last: frame, afters, source };
}

// The whole frame of `draws` in `space`, read back (RGBA, from the bottom
// row; at `pixel` alone where given, though drawn whole).
export function picture(gl, scene, draws, space, pixel = null) {
  const p = painterOf(gl);
  const o = p.target(space, null);
  p.clearTo(scene.clearColour, scene.clear | GL_COLOR_BUFFER_BIT);
  for (const drawing of draws) {
    p.setModes(drawing.modes);
    p.draw(drawing);
  }
  const bytes = p.read(o, pixel);
  p.done(scene);
  return bytes;
}

// The drawing buffer's pixel (x, y), the screen's, from its top left,
// through `draws`: the buffer's size, the clear colour, each drawing's
// counts there (`nearer` as the indexes of the drawings that hold a nearer
// depth), the colour and alpha it brings and the colour after it, and the
// colour the whole frame leaves there, read from its own picture drawn whole
// in the same space. Null for a pixel outside the buffer.
export function pixelHistory(gl, scene, draws, x, y) {
  const space = bufferSpace(gl);
  if (x < 0 || y < 0 || x >= space.width || y >= space.height)
    return null;
  const pixel = [x, space.height - 1 - y];
  const at = measure(gl, scene, draws, space, pixel);
  // Each drawing's depth there, where the scene has its faces apart.
  const found = scene.faces ? fragments(gl, scene, space, pixel) : null;
  const depths = found && found.faces.map((f) => f.depth[0]);
  return {
    width: space.width,
    height: space.height,
    cleared: at.cleared,
    tie: found ? found.tie : 0,
    steps: at.steps.map((step, k) => ({ covered: step.covered > 0, kept: step.kept > 0, passed: step.passed > 0,
                                        nearer: Object.keys(step.nearer).map(Number), source: at.source[k],
                                        after: at.afters[k],
                                        depth: depths && !Number.isNaN(depths[draws[k].face]) ? depths[draws[k].face]
                                          : null })),
    frame: Array.from(picture(gl, scene, draws, space, pixel)),
  };
}
