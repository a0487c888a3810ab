// A link to what the page shows: the address's fragment as readable pairs,
// only those that differ from how the page starts, such as
// "#scene=inner&how=nested&step=9&turn=20,-35". The drawing order's scene,
// method, step, the exact result shown in its place, and picked pixel (in
// the program's window), and the program's turn, projection, zoom and
// modes. Reading one says each pair it does not know or cannot decode,
// which is then left out.

import { list } from '../text.js';
import { sceneNames } from '../lesson/scenes.js';
import { methodNames } from '../lesson/methods.js';
import { weightNames } from '../lesson/blend.js';

// Each pair: its name, how it reads a value (undefined: not one), and how it
// writes one.
function pairs({ scenes, methods, weights, windowSide, modes }) {
  const whole = (text, low, high) => (/^-?\d+$/.test(text) && Number(text) >= low && Number(text) <= high
    ? Number(text) : undefined);
  const onOff = (text) => ({ on: true, off: false })[text];
  const two = (text, read) => {
    const parts = text.split(',');
    const read2 = parts.length === 2 ? parts.map(read) : [];
    return read2.length === 2 && read2.every((v) => v !== undefined) ? read2 : undefined;
  };
  const degrees = (text) => (/^-?\d+(\.\d+)?$/.test(text) && Math.abs(Number(text)) <= 360 ? Number(text) : undefined);
  const round = (d) => String(Math.round(d * 5) / 5);
  // A coordinate of the picked pixel's centre in the window's pixels: a
  // whole pixel of the window (its centre), or, where the screen has other
  // pixels than the window, the centre of the screen's own to two places.
  const coordinate = (text) => (Number(text) >= windowSide ? undefined : /^\d+$/.test(text) ? Number(text) + 0.5
    : /^\d+\.\d{1,2}$/.test(text) ? Number(text) : undefined);
  // Written whole where the window pixel it lies in names the same pixel
  // of the screen (the drawing buffer, `buffer` a side), else to two places.
  // No other window pixel can: where the screen's pixels are the larger, the
  // one it lies in always does, and where they are the smaller, a
  // neighbour's centre lies over half a window pixel away, farther than
  // any of the screen's reaches.
  const centre = ({ at, buffer }) => at.map((c, k) => {
    const pixel = (w) => Math.floor(w * buffer[k] / windowSide), whole = Math.floor(c);
    return pixel(whole + 0.5) === pixel(c) ? String(whole) : c.toFixed(2);
  }).join(',');
  return {
    scene: { read: (t) => (scenes.includes(t) ? t : undefined), start: 'program' },
    how: { read: (t) => (methods.includes(t) ? t : undefined), start: 'passes' },
    step: { read: (t) => whole(t, 1, 1000), start: null },
    layers: { read: (t) => whole(t, 1, 64), start: null },
    weights: { read: (t) => (weights.includes(t) ? t : undefined), start: 'equal' },
    exact: { read: onOff, write: (o) => (o ? 'on' : 'off'), start: false },
    pixel: { read: (t) => two(t, coordinate), write: centre, start: null },
    turn: { read: (t) => two(t, degrees), write: (p) => p.map(round).join(','), start: [0, 0],
            same: (a, b) => a.every((d, k) => round(d) === round(b[k])) },
    projection: { read: (t) => ({ orthographic: true, perspective: false })[t],
                  write: (o) => (o ? 'orthographic' : 'perspective'), start: modes.orthographic },
    zoom: { read: (t) => whole(t, -200, 200), start: 0 },
    transparency: { read: onOff, write: (o) => (o ? 'on' : 'off'), start: modes.transparency },
    winding: { read: (t) => ({ clockwise: true, 'counter-clockwise': false })[t],
               write: (c) => (c ? 'clockwise' : 'counter-clockwise'), start: modes.clockwise },
    spin: { read: onOff, write: (o) => (o ? 'on' : 'off'), start: modes.spin },
  };
}

// The link's pairs, read: {wanted, bad}, `wanted` the values of the pairs
// known (by name), `bad` each pair that is not, decoded where it can be,
// else as written, in its order. Each is decoded on its own, so that one a
// link mangled leaves the others whole.
export function readLink(fragment, facts) {
  const known = pairs(facts), wanted = {}, bad = [];
  const decoded = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return undefined;
    }
  };
  for (const pair of fragment.replace(/^#/, '').split('&').filter(Boolean)) {
    const at = pair.indexOf('=');
    const name = decoded(at < 0 ? pair : pair.slice(0, at));
    const value = at < 0 ? '' : decoded(pair.slice(at + 1));
    const read = value !== undefined && Object.hasOwn(known, name) ? known[name].read(value) : undefined;
    if (read === undefined)
      bad.push(decoded(pair) ?? pair);
    else
      wanted[name] = read;
  }
  return { wanted, bad };
}

// A pair as the page echoes it: cut to a readable length, and isolated, so
// that no character in it can turn the sentence round it.
const echoLength = 40;
export function echoed(pair) {
  const characters = Array.from(pair);
  const cut = characters.length > echoLength ? `${characters.slice(0, echoLength).join('')}…` : pair;
  return `\u2068${cut}\u2069`;
}

// The fragment for `state` (values by the pairs' names), each pair that
// differs from the start, in the pairs' own order.
export function writeLink(state, facts) {
  const known = pairs(facts), written = [];
  for (const [name, pair] of Object.entries(known)) {
    const value = state[name];
    if (value === undefined || value === null)
      continue;
    const same = pair.same ? pair.start !== null && pair.same(value, pair.start) : value === pair.start;
    if (!same)
      written.push(`${name}=${encodeURIComponent(pair.write ? pair.write(value) : String(value)).replace(/%2C/g, ',')}`);
  }
  return written.length ? `#${written.join('&')}` : '';
}

// The facts, written in by the page's build in place of the string.
const written = '@LINK@';
const facts = { ...written, scenes: sceneNames, methods: methodNames, weights: weightNames,
                modes: written.startingModes };

// What `page` gives a link: `run` (the run, its keys, drag and view),
// `modes()` (the program's modes as it last said them), `openOrder(wanted,
// bad)` (the drawing order opened on {scene, how, step, pixel}, noting in
// `bad` the pairs it cannot show) and `order()` (the drawing order's own
// pairs while it is open, else null). What becomes of a link is said under
// the commands.
const say = (text) => { document.getElementById('link-said').textContent = text; };

// Follows the page's address on a run that has drawn: the program's
// modes, zoom and turn through its own keys and a drag, as a person would
// give them; then the drawing order, where the link has its pairs.
export async function follow(page) {
  say('');
  const { wanted, bad } = readLink(location.hash, facts);
  const modes = page.modes();
  const keys = [['transparency', 'transparency', 't'], ['projection', 'orthographic', 'p'],
                ['winding', 'clockwise', 'f']];
  for (const [pair, mode, key] of keys)
    if (pair in wanted && wanted[pair] !== modes[mode])
      page.run.key(key);
  for (let z = 0; z < Math.abs(wanted.zoom ?? 0); ++z)
    page.run.key(wanted.zoom > 0 ? 'z' : 'x');
  // A fifth of a degree a pixel, right about y and down about x.
  if (wanted.turn)
    page.run.drag(Math.round(wanted.turn[1] * 5), Math.round(wanted.turn[0] * 5));
  if ('spin' in wanted && wanted.spin !== modes.spin)
    page.run.key(' ');
  const order = Object.fromEntries(['scene', 'how', 'step', 'exact', 'pixel', 'layers', 'weights'].filter((n) => n in wanted)
    .map((n) => [n, wanted[n]]));
  if (Object.keys(order).length) {
    // Once the program has drawn what the keys asked for.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await page.openOrder(order, bad);
  }
  if (bad.length)
    say(`The link's ${list(bad.map((pair) => `“${echoed(pair)}”`))} ${bad.length === 1 ? 'is' : 'are'} not ` +
      'understood here, and left out; the rest is shown.');
}

// The link to what the page shows now, in the address bar and, where the
// browser lets the page, on the clipboard.
export async function copy(page) {
  const view = page.run.view(), modes = page.modes();
  if (!view)
    return;
  const fragment = writeLink({ ...(page.order() ?? {}), turn: view.turn.slice(0, 2), zoom: view.zoom,
                               projection: modes.orthographic, transparency: modes.transparency,
                               winding: modes.clockwise, spin: modes.spin }, facts);
  history.replaceState(null, '', fragment || location.pathname + location.search);
  try {
    await navigator.clipboard.writeText(location.href);
    say(`The link to this view is copied: ${location.href}`);
  } catch {
    say(`The browser did not let the page copy the link; it is in the address bar: ${location.href}`);
  }
}
