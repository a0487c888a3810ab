// The exact result of a scene, the reference every method is held to: at
// each pixel every fragment of every face that reaches it, sorted by depth
// and blended far to near over the clear. The fragments come from the GL:
// each face drawn alone, nothing culled and no test, its colour and its
// depth read back; the sorting is done here, and the blending by the
// scene's own factors (blend.js), as the GL's own blend sums are, a byte at
// a time. Then what is wrong with a method,
// counted: the pixels that differ from the reference by more than 1 in a
// channel, and those where a fragment came after a nearer one.
import { boxOf, culledBy, frontFacing } from './describe.js';
import { GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, painterOf } from './painter.js';
import { fresh, scratch } from './memory.js';
import { blender } from './blend.js';

const bare = { blend: false, depth: false, cull: false, cullFace: 0x0405, frontFace: 0x0901 };
const top = 16777215; // 2^24 - 1: the depth buffer's 24 bits, the far plane's depth
// Whether this machine keeps a word's low byte first, as a picture's bytes
// are read four at a time.
const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// Each face of `scene` alone in `space` (at `pixel` alone where given, [x,
// y] from the bottom): in the rectangle it can reach (`box`, null for
// none; at `pixel`, that pixel), its colour and alpha (RGBA bytes, from the
// bottom row) and its depth (0 to 1; NaN where it does not reach), drawn on
// `gl`. The depth is the one the depth test stores, read from a depth
// texture, where the GL has them: two fragments are then at one depth (`tie`
// 0) exactly where the test finds them so. Else it is worked out from the
// fragment's clip z and w, a few 24-bit steps from the stored one at most,
// and two within 16 steps (`tie`) are taken as one.
export function fragments(gl, scene, space, pixel = null, memory = fresh) {
  const p = painterOf(gl), stored = p.storedWorks();
  // At a pixel, that pixel; else only the rectangle each face can reach,
  // which is all that is kept of it.
  const read = (o, box, into) => (pixel ? p.read(o, pixel, into) : p.readBox(box, into));
  const faces = scene.faces.map((face, f) => {
    const box = pixel ? { x: 0, y: 0, width: 1, height: 1 } : boxOf(face, space, space);
    const area = box ? box.width * box.height : 0;
    const colour = memory.take(`colour ${f}`, area * 4), depth = memory.take(`depth ${f}`, area, Float64Array);
    if (!box)
      return { box, colour, depth };
    const packed = scratch.take('packed', area * 4);
    if (stored) {
      const o = p.target(space, pixel, { stored: true });
      p.setModes({ ...bare, depth: true });
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      p.draw(face);
      read(o, box, colour);
      read(p.packStored(space, pixel), box, packed);
    } else {
      const o = p.target(space, pixel);
      p.setModes(bare);
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      p.draw(face);
      read(o, box, colour);
      p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT);
      p.drawDepth(face);
      read(o, box, packed);
    }
    for (let k = 0; k < area; ++k) {
      const q = packed[k * 4] * 65536 + packed[k * 4 + 1] * 256 + packed[k * 4 + 2];
      // Stored at the far plane's depth, it cannot pass the depth test.
      depth[k] = packed[k * 4 + 3] && q < top ? q / top : NaN;
    }
    return { box, colour, depth };
  });
  return { width: pixel ? 1 : space.width, height: pixel ? 1 : space.height, faces,
           tie: stored ? 0 : 16 / top };
}

// The clear colour as the GL stores it.
export const clearBytes = (scene) => scene.clearColour.map((c) => Math.round(Math.max(0, Math.min(1, c)) * 255));

// The fragments at a pixel, far to near, as one sort gives them to the
// exact result and to a pixel's history alike: `sort(i)` puts into `order`
// every face that reaches pixel i (the order of tieRanks among equal
// depths), into `counts` whether each counts, and into `place` where the
// pixel is in each face's rectangle, and says how many reach it. A
// fragment no nearer than the one before it that counts, as the depth test
// sees them (the two faces of an edge meet there), does not count: the
// depth test would turn it away even in the right order, unless the test
// itself, asked (found.settled), says otherwise. Such a pair, not yet
// asked, goes into `ties`.
function sorter(scene, found) {
  const faces = found.faces, n = faces.length, rank = tieRanks(scene), width = found.width, tie = found.tie;
  const order = new Int32Array(n), counts = new Uint8Array(n), place = new Int32Array(n), ties = [];
  // The faces whose rectangles hold a row, in the scene's order, found
  // once a row.
  const rowOf = new Int32Array(n);
  let row = -1, inRow = 0;
  const sort = (i) => {
    const x = i % width, y = (i - x) / width;
    if (y !== row) {
      row = y;
      inRow = 0;
      for (let f = 0; f < n; ++f) {
        const b = faces[f].box;
        if (b && y >= b.y && y < b.y + b.height)
          rowOf[inRow++] = f;
      }
    }
    let here = 0;
    for (let r = 0; r < inRow; ++r) {
      const f = rowOf[r], face = faces[f], b = face.box;
      if (x < b.x || x >= b.x + b.width)
        continue;
      const k = place[f] = (y - b.y) * b.width + x - b.x, d = face.depth[k];
      if (Number.isNaN(d))
        continue;
      let to = here++;
      for (; to > 0; --to) {
        const g = order[to - 1], e = faces[g].depth[place[g]];
        if (!(d > e || (d === e && rank[f] < rank[g])))
          break;
        order[to] = g;
      }
      order[to] = f;
    }
    let last = Infinity, lastFace = -1;
    for (let k = 0; k < here; ++k) {
      const f = order[k], d = faces[f].depth[place[f]];
      const settled = found.settled?.get(`${i} ${lastFace} ${f}`);
      if (d >= last - tie && settled === undefined)
        ties.push([i, lastFace, f]);
      counts[k] = (settled ?? d < last - tie) ? 1 : 0;
      if (counts[k]) {
        last = d;
        lastFace = f;
      }
    }
    return here;
  };
  return { sort, order, counts, place, ties };
}

// The fragments at pixel `i`, far to near: [{face, depth, colour, counts}]
// (see sorter).
export function sortedAt(scene, found, i) {
  const { sort, order, counts, place } = sorter(scene, found), f = found.faces;
  return Array.from({ length: sort(i) }, (_, k) => {
    const face = order[k], j = place[face];
    return { face, depth: f[face].depth[j], colour: Array.from(f[face].colour.subarray(j * 4, j * 4 + 4)),
             counts: counts[k] === 1 };
  });
}

// The exact result, in layers peeled from the back: layer k is, at each
// pixel, its k-th farthest fragment. `pictures[k]` is the picture after the
// farthest k + 1 layers (RGBA, from the bottom row), `counts[k]` how many
// pixels layer k + 1 reaches, `heres[i]` how many layers pixel i has, and
// the last picture is the exact result.
export function reference(scene, found, again = null, memory = fresh) {
  const n = found.width * found.height, clear = clearBytes(scene), faces = found.faces;
  const blended = scene.faces.map((face) => face.modes.blend), mix = blender(scene.blend), mixed = [0, 0, 0];
  const { sort, order, counts: counting, place, ties } = sorter(scene, found);
  // One pass: a layer's picture is made as the first pixel with that many
  // fragments comes, from the one before it, which holds the final colour
  // of every pixel before this one that had fewer. Given an earlier result
  // and some of its pixels (`again`), those alone are made again in it.
  const pictures = again ? again.result.pictures : [memory.take('picture 0', n * 4)];
  const counts = again ? again.result.counts : [0], heres = again ? again.result.heres : memory.take('heres', n).fill(0);
  // A pixel's colour written as one word in every layer's picture.
  const wordsOf = (picture) => new Uint32Array(picture.buffer, picture.byteOffset, n);
  const words = pictures.map(wordsOf);
  const word = (r, g, b) => (little ? (255 << 24 | b << 16 | g << 8 | r) : (r << 24 | g << 16 | b << 8 | 255)) >>> 0;
  const cleared = word(clear[0], clear[1], clear[2]);
  const pixels = again ? again.pixels : { length: n };
  for (let p = 0; p < pixels.length; ++p) {
    const i = again ? pixels[p] : p;
    for (let k = 0; k < heres[i]; ++k)
      --counts[k];
    // The fragments that count, far to near, at the front of `order`.
    const reaching = sort(i);
    let here = 0;
    for (let k = 0; k < reaching; ++k)
      if (counting[k])
        order[here++] = order[k];
    heres[i] = here;
    while (pictures.length < here) {
      pictures.push(memory.take(`picture ${pictures.length}`, n * 4));
      pictures.at(-1).set(pictures.at(-2));
      words.push(wordsOf(pictures.at(-1)));
      counts.push(0);
    }
    let r = clear[0], g = clear[1], b = clear[2], now = cleared;
    for (let k = 0; k < words.length; ++k) {
      if (k < here) {
        const f = order[k], c = faces[f].colour, j = place[f] * 4;
        if (blended[f]) {
          mix(c, j, r, g, b, mixed);
          r = mixed[0];
          g = mixed[1];
          b = mixed[2];
        } else {
          r = c[j];
          g = c[j + 1];
          b = c[j + 2];
        }
        now = word(r, g, b);
        ++counts[k];
      }
      words[k][i] = now;
    }
  }
  const layers = pictures.length;
  return { width: found.width, height: found.height, layers, pictures, counts, heres, last: pictures[layers - 1],
           ties };
}

// The exact result of `scene` in `space`: its fragments, and at each pixel
// where two of them lie at one depth, as the depth test sees them (where two
// faces meet), the depth test itself asked whether the nearer in the right
// order passes over the farther: the GL's own answer, which its depths alone
// cannot give. Drawn on `gl`, and made in `memory`: the result made there
// before is then gone.
export function exactResult(gl, scene, space, memory = fresh) {
  const found = fragments(gl, scene, space, null, memory);
  const first = reference(scene, found, null, memory);
  if (!first.ties.length)
    return { found, result: first };
  const p = painterOf(gl);
  found.settled = new Map();
  // Once for each two faces: the farther drawn, then the nearer over it.
  const byPair = new Map();
  for (const [i, under, over] of first.ties) {
    const pair = `${under} ${over}`;
    if (!byPair.has(pair))
      byPair.set(pair, []);
    byPair.get(pair).push(i);
  }
  for (const [pair, pixels] of byPair) {
    const [under, over] = pair.split(' ').map(Number);
    p.target(space, null);
    p.clearTo([0, 0, 0, 0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p.setModes({ ...bare, depth: true });
    p.drawFlat(scene.faces[under], [0, 0, 255, 255]);
    p.drawFlat(scene.faces[over], [255, 0, 0, 255]);
    const xs = pixels.map((i) => i % found.width), ys = pixels.map((i) => Math.floor(i / found.width));
    const box = { x: Math.min(...xs), y: Math.min(...ys) };
    Object.assign(box, { width: Math.max(...xs) - box.x + 1, height: Math.max(...ys) - box.y + 1 });
    const bytes = p.readBox(box, scratch.take('settled', box.width * box.height * 4));
    pixels.forEach((i, k) => found.settled.set(`${i} ${pair}`,
      bytes[((ys[k] - box.y) * box.width + xs[k] - box.x) * 4] === 255));
  }
  const again = { result: first, pixels: [...new Set(first.ties.map(([i]) => i))] };
  return { found, result: reference(scene, found, again, memory) };
}

// Among fragments at one depth, the order the two culled passes give them:
// a face turned away before one facing the eye, then the scene's order.
const tieRanks = (scene) => scene.faces.map((face, i) => (frontFacing(face) ? scene.faces.length : 0) + i);

// What is wrong with a method's picture `last` (RGBA, from the bottom row,
// in the same space as `found`): the pixels that differ from the exact one
// by more than 1 in a channel and the largest difference; and the pixels
// where a fragment came after a nearer one (order errors), with how many
// such fragments there were. Marks, one byte a pixel from the top row: 1
// differs, 2 an order error, 3 both. Where few pixels differ (`lone`, up to
// loneMost), each with where it lies: its window pixel from the top left
// and how many faces have an edge there.
export const loneMost = 5;
export function wrong(found, exact, draws, last) {
  const { width, height } = found, n = width * height, tie = found.tie;
  const marks = new Uint8Array(n);
  let differing = 0, largest = 0, orderErrors = 0, late = 0;
  const want = exact.last;
  for (let y = 0; y < height; ++y)
    for (let x = 0, i = y * width, mark = (height - 1 - y) * width; x < width; ++x, ++i, ++mark) {
      const most = Math.max(Math.abs(last[i * 4] - want[i * 4]), Math.abs(last[i * 4 + 1] - want[i * 4 + 1]),
                            Math.abs(last[i * 4 + 2] - want[i * 4 + 2]));
      if (most > 1) {
        ++differing;
        marks[mark] = 1;
      }
      if (most > largest)
        largest = most;
    }
  // A fragment after a nearer one: farther than the nearest before it,
  // each drawing that culling leaves in turn, over the rectangle its face
  // reaches.
  const nearest = scratch.take('nearest', n, Float64Array).fill(Infinity), after = scratch.take('after', n, Uint16Array).fill(0);
  draws.forEach((drawing) => {
    const face = found.faces[drawing.face], b = face.box;
    if (!b || culledBy(drawing))
      return;
    for (let y = 0, k = 0; y < b.height; ++y)
      for (let x = 0, i = (b.y + y) * width + b.x; x < b.width; ++x, ++i, ++k) {
        const d = face.depth[k];
        if (Number.isNaN(d))
          continue;
        if (d > nearest[i] + tie)
          ++after[i];
        if (d < nearest[i])
          nearest[i] = d;
      }
  });
  for (let y = 0; y < height; ++y)
    for (let x = 0, i = y * width, mark = (height - 1 - y) * width; x < width; ++x, ++i, ++mark)
      if (after[i]) {
        ++orderErrors;
        late += after[i];
        marks[mark] |= 2;
      }
  const lone = differing > loneMost ? null : [];
  for (let mark = 0; lone && mark < n; ++mark)
    if (marks[mark] & 1) {
      const x = mark % width, y = (mark - x) / width;
      lone.push({ x, y, edges: edgesAt(found, x, height - 1 - y) });
    }
  return { differing, largest, orderErrors, late, marks, lone };
}

// How many faces have an edge at pixel (x, y), from the bottom: faces that
// reach it but not one of its four neighbours.
function edgesAt(found, x, y) {
  const reaches = (face, px, py) => {
    const b = face.box;
    return Boolean(b) && px >= b.x && py >= b.y && px < b.x + b.width && py < b.y + b.height &&
      !Number.isNaN(face.depth[(py - b.y) * b.width + px - b.x]);
  };
  return found.faces.filter((face) => reaches(face, x, y) &&
    [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => !reaches(face, x + dx, y + dy))).length;
}
