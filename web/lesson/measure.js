// What the GL did with each drawing of a scene drawn by a method, read back
// from the GL itself: the scene's drawings drawn again off the screen, in the
// program's window (where the steps count its pixels) or in the drawing
// buffer (where one pixel of the screen is followed). It takes a scene and
// the drawings a method makes of it, and knows nothing of where they came
// from.
import { boxOf } from './describe.js';
import { fragments } from './exact.js';
import { GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, painterOf } from './painter.js';
import { scratch } from './memory.js';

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
  // Where each drawing can change a pixel: only its own rectangle is read
  // (at `pixel`, that pixel, read alone); the coverage is read in the
  // rectangle of them all (`all`).
  const one = { x: 0, y: 0, width: 1, height: 1 };
  const boxes = draws.map((drawing) => (pixel ? one : boxOf(drawing, space, o)));
  const all = pixel ? one : union(boxes);
  const width = pixel ? 1 : o.width;
  // Each read into scratch memory, kept from one measure to the next under
  // `name`, and gone over before the next read into it.
  const readBox = (box, name) => {
    const into = scratch.take(name, box.width * box.height * 4);
    return pixel ? p.read(o, pixel, into) : p.readBox(box, into);
  };
  const results = draws.map(() => ({ covered: 0, kept: 0, passed: 0, changed: 0, nearer: {} }));
  const covered = [], kept = [];
  // Coverage, 32 drawings to a read: each adds its own bit of a pixel's 32,
  // with blending adding them up, depth test off.
  gl.blendFuncSeparate(1, 1, 1, 1);
  for (let first = 0; all && first < n; first += 32) {
    [covered, kept].forEach((bits, culling) => {
      const name = `${culling ? 'kept' : 'covered'} ${first}`;
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT);
      for (let j = first; j < Math.min(n, first + 32); ++j) {
        const m = draws[j].modes, rgba = [0, 0, 0, 0];
        rgba[(j - first) >> 3] = 1 << ((j - first) & 7);
        p.setModes({ blend: true, depth: false, cull: culling ? m.cull : false, cullFace: m.cullFace,
                     frontFace: m.frontFace });
        p.drawFlat(draws[j], rgba);
      }
      bits.push(readBox(all, name));
    });
  }
  p.blendOf(scene);
  // Where drawing j is in `all`: its bits' byte there for the pixel at
  // (x, y) of its rectangle.
  const bitAt = (j, box, y) => ((box.y - all.y + y) * all.width + box.x - all.x) * 4 + ((j & 31) >> 3);
  boxes.forEach((box, j) => {
    if (!box)
      return;
    const r = results[j], c = covered[j >> 5], k = kept[j >> 5], bit = 1 << (j & 7);
    for (let y = 0; y < box.height; ++y)
      for (let x = 0, at = bitAt(j, box, y); x < box.width; ++x, at += 4) {
        if (c[at] & bit)
          ++r.covered;
        if (k[at] & bit)
          ++r.kept;
      }
  });
  // The depth test: the drawings in order, in their modes, each in a colour
  // of its own (its index plus one, in red and green). Where a drawing
  // kept a pixel and its colour is not there after it, the colour before it
  // names the drawing whose depth it did not pass.
  p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const ids = scratch.take('ids', size / 4, Uint16Array).fill(0);
  draws.forEach((drawing, i) => {
    const r = results[i], box = boxes[i], k = kept[i >> 5], bit = 1 << (i & 7);
    p.setModes(unblended(drawing.modes));
    p.drawFlat(drawing, [(i + 1) & 255, (i + 1) >> 8, 0, 255]);
    if (!r.kept)
      return;
    const now = readBox(box, 'now');
    for (let y = 0, q = 0; y < box.height; ++y)
      for (let x = 0, at = (box.y + y) * width + box.x, bits = bitAt(i, box, y); x < box.width;
           ++x, ++at, ++q, bits += 4) {
        const id = now[q * 4] + 256 * now[q * 4 + 1];
        if (k[bits] & bit) {
          if (id === i + 1) {
            r.passed++;
          } else {
            const by = ids[at] - 1;
            r.nearer[by] = (r.nearer[by] || 0) + 1;
          }
        }
        ids[at] = id;
      }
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
    const box = boxes[i];
    if (box) {
      const now = readBox(box, 'now');
      let changed = 0;
      for (let y = 0, k = 0; y < box.height; ++y)
        for (let x = 0, at = ((box.y + y) * width + box.x) * 4; x < box.width; ++x, at += 4, k += 4) {
          if (now[k] !== frame[at] || now[k + 1] !== frame[at + 1] || now[k + 2] !== frame[at + 2])
            ++changed;
          frame[at] = now[k];
          frame[at + 1] = now[k + 1];
          frame[at + 2] = now[k + 2];
          frame[at + 3] = now[k + 3];
        }
      results[i].changed += changed;
    }
    if (pixel)
      afters.push(Array.from(frame));
  });
  return { steps: results, width: o.width, height: o.height, cleared, last: frame, afters, source };
}

// The rectangle that holds all of `boxes` (null ones apart), or null.
function union(boxes) {
  const some = boxes.filter(Boolean);
  if (!some.length)
    return null;
  const x = Math.min(...some.map((b) => b.x)), y = Math.min(...some.map((b) => b.y));
  return { x, y, width: Math.max(...some.map((b) => b.x + b.width)) - x,
           height: Math.max(...some.map((b) => b.y + b.height)) - y };
}

// The whole frame of `draws` in `space`, read back (RGBA, from the bottom
// row; at `pixel` alone where given, though drawn whole).
export function picture(gl, scene, draws, space, pixel = null) {
  const p = painterOf(gl);
  const o = p.target(space, null);
  p.clearTo(scene.clearColour, scene.clear | GL_COLOR_BUFFER_BIT);
  p.blendOf(scene);
  for (const drawing of draws) {
    p.setModes(drawing.modes);
    p.draw(drawing);
  }
  return p.read(o, pixel);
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
