// A link's fragment read and written without a browser: each pair on its
// own, what cannot be read said as written, and what is written read back.
import { echoed, readLink, writeLink } from '../page/link.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

const facts = { scenes: ['program', 'inner'], methods: ['passes', 'nested', 'peel', 'weighted', 'reference'],
                weights: ['equal', 'depth'], windowSide: 640,
                modes: { orthographic: false, transparency: true, clockwise: false, spin: false } };

test('each pair is read on its own, and what cannot be is said as written, the rest kept', () => {
  const cases = [
    ['', {}, []],
    ['#scene=inner&how=nested&step=9&turn=20,-35.5', { scene: 'inner', how: 'nested', step: 9, turn: [20, -35.5] }, []],
    ['#exact=on&pixel=320,300&zoom=-200', { exact: true, pixel: [320.5, 300.5], zoom: -200 }, []],
    ['#pixel=12.25,639&projection=orthographic&winding=clockwise&spin=on&transparency=off',
      { pixel: [12.25, 639.5], orthographic: undefined, projection: true, winding: true, spin: true, transparency: false }, []],
    ['#step=0&step=1001&step=1.5&zoom=201&turn=361,0&pixel=640,1&pixel=1,2,3&exact=yes', {},
      ['step=0', 'step=1001', 'step=1.5', 'zoom=201', 'turn=361,0', 'pixel=640,1', 'pixel=1,2,3', 'exact=yes']],
    ['#scene=nowhere&how=&colour=red&step', {}, ['scene=nowhere', 'how=', 'colour=red', 'step']],
    ['#how=peel&layers=2&how=weighted&weights=depth', { how: 'weighted', layers: 2, weights: 'depth' }, []],
    ['#layers=0&layers=65&layers=two&weights=heavy', {}, ['layers=0', 'layers=65', 'layers=two', 'weights=heavy']],
    // A broken encoding in one pair leaves the others whole.
    ['#scene=%E0%A4%A&how=nested&%ZZ=1&step=%32', { how: 'nested', step: 2 }, ['scene=%E0%A4%A', '%ZZ=1']],
    ['#scene=in%6Eer&&&how=passes', { scene: 'inner', how: 'passes' }, []],
    // A name of the object's own, not a pair.
    ['#constructor=1&__proto__=x&toString=2', {}, ['constructor=1', '__proto__=x', 'toString=2']],
  ];
  for (const [fragment, wanted, bad] of cases) {
    const read = readLink(fragment, facts);
    const expected = Object.fromEntries(Object.entries(wanted).filter(([, v]) => v !== undefined));
    assert.deepEqual(read, { wanted: expected, bad }, fragment);
    assert.equal(Object.getPrototypeOf(read.wanted), Object.prototype);
  }
  assert.deepEqual(readLink('#step=%31%30', facts).wanted, { step: 10 });
});

test('a link is written with only what differs from the start, and read back the same', () => {
  assert.equal(writeLink({ scene: 'program', how: 'passes', step: null, exact: false, pixel: null, turn: [0, 0],
                           projection: false, zoom: 0, transparency: true, winding: false, spin: false }, facts), '');
  const state = { scene: 'inner', how: 'reference', step: 7, exact: true, turn: [20.04, -35.2], projection: true,
                  zoom: 3, transparency: false, winding: true, spin: true };
  const link = writeLink(state, facts);
  assert.equal(link, '#scene=inner&how=reference&step=7&exact=on&turn=20,-35.2&projection=orthographic&zoom=3&' +
    'transparency=off&winding=clockwise&spin=on');
  assert.deepEqual(readLink(link, facts), { wanted: { ...state, turn: [20, -35.2] }, bad: [] });
  // A turn that rounds to the start's is not written.
  assert.equal(writeLink({ turn: [0.09, -0.09] }, facts), '');
  // Depth peeling's layers, and weights other than equal ones.
  assert.equal(writeLink({ how: 'peel', layers: 3, weights: 'equal' }, facts), '#how=peel&layers=3');
  assert.equal(writeLink({ how: 'weighted', layers: null, weights: 'depth' }, facts), '#how=weighted&weights=depth');
});

test('the picked pixel is written whole where a whole window pixel names the same screen pixel', () => {
  const cases = [
    // A 640 buffer: every window pixel is a screen pixel.
    [[320.5, 300.5], [640, 640], 'pixel=320,300'],
    // A 1280 buffer: window pixel w is screen pixels 2w and 2w + 1, and its
    // centre lies in the second; the first is written to two places.
    [[320.75, 300.25], [1280, 1280], 'pixel=320,300.25'],
    // A 1027 buffer: window pixel 430's centre lies in screen pixel 690
    // (430.5 × 1027 / 640 = 690.8); the screen's 691 has no whole window
    // pixel of its own.
    [[690.5 * 640 / 1027, 10.5], [1027, 640], 'pixel=430,10'],
    [[691.5 * 640 / 1027, 10.5], [1027, 640], 'pixel=430.93,10'],
  ];
  for (const [at, buffer, written] of cases) {
    const link = writeLink({ pixel: { at, buffer } }, facts);
    assert.equal(link, `#${written}`, `${at} in ${buffer}`);
    // Read back, it lies in the very screen pixel picked.
    const back = readLink(link, facts).wanted.pixel;
    assert.deepEqual(back.map((c, k) => Math.floor(c * buffer[k] / 640)), at.map((c, k) => Math.floor(c * buffer[k] / 640)));
  }
});

test('every pixel of the screen, at any buffer, is written so that the link lands on it', () => {
  for (const buffer of [213, 320, 639, 640, 641, 747, 1027, 1280, 1494, 2048]) {
    let whole = 0;
    for (let p = 0; p < buffer; ++p) {
      const c = (p + 0.5) * 640 / buffer, link = writeLink({ pixel: { at: [c, c], buffer: [buffer, buffer] } }, facts);
      const back = readLink(link, facts).wanted.pixel;
      assert.deepEqual(back.map((b) => Math.floor(b * buffer / 640)), [p, p], `${link} at a ${buffer} buffer`);
      whole += /^#pixel=\d+,\d+$/.test(link) ? 1 : 0;
    }
    // Whole wherever the screen's pixels are the window's or larger; where
    // they are smaller, for the one under each window pixel's centre.
    assert.equal(whole, Math.min(buffer, 640), `at a ${buffer} buffer`);
  }
});

test('an echoed pair is cut to 40 characters and isolated', () => {
  assert.equal(echoed('step=x'), '\u2068step=x\u2069');
  assert.equal(echoed('a'.repeat(40)), `\u2068${'a'.repeat(40)}\u2069`);
  assert.equal(echoed(`${'b'.repeat(39)}😀😀`), `\u2068${'b'.repeat(39)}😀…\u2069`);
});
