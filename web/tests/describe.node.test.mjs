// Where a drawing lies on the screen, without a browser: its outline
// clipped where it passes the near plane, and the rectangle it can reach,
// for a quad that runs from behind the near plane to far in front of it,
// worked out here by hand.
import { boxOf, outline } from '../lesson/describe.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

// Column-major: clip x = x, y = y, z = -z - 2, w = -z: the eye looks down
// -z, and the near plane (clip z = -w) lies at z = -1.
const perspective = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0];
const quad = (matrix, corners) => ({ matrix, count: 4, vertices: corners.flatMap((p) => [...p, 0, 0]) });
const near = quad(perspective, [[-1, -1, -3], [1, -1, -3], [1, 1, -0.5], [-1, 1, -0.5]]);
const viewport = [0, 0, 640, 640];
const close = (a, b) => a.length === b.length && a.every((p, i) => p.every((c, k) => Math.abs(c - b[i][k]) < 1e-9));

test('an outline that passes the near plane is cut where it crosses it', () => {
  // The far corners at w = 3, (±1/3, -1/3) on the screen; the edges to the
  // near ones cross the near plane 0.8 of the way from the far corner, at
  // clip (±1, 0.6, -1, 1).
  const want = [[640 / 3, 640 - 640 / 3], [1280 / 3, 640 - 640 / 3], [640, 128], [0, 128]];
  const got = outline(near, viewport);
  assert.ok(close(got, want), JSON.stringify(got));
  // Wholly in front of it, the corners as they are, in a viewport of its own.
  const far = quad(perspective, [[-1, -1, -2], [1, -1, -2], [1, 1, -2], [-1, 1, -2]]);
  assert.ok(close(outline(far, [10, 20, 100, 200]), [[35, 150], [85, 150], [85, 50], [35, 50]]));
  // Wholly behind it: no place on the screen.
  const behind = quad(perspective, [[-1, -1, -0.5], [1, -1, -0.5], [1, 1, -0.5], [-1, 1, -0.5]]);
  assert.deepEqual(outline(behind, viewport), []);
  assert.equal(boxOf(behind, { viewport }, { width: 640, height: 640 }), null);
});

test('the rectangle a drawing can reach: its outline, a pixel more each way, within the target', () => {
  assert.deepEqual(boxOf(near, { viewport }, { width: 640, height: 640 }), { x: 0, y: 212, width: 640, height: 301 });
  // Corners at w = 0 have no place that can be said: the whole target.
  const flat = quad([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0], [[-1, -1, 0], [1, -1, 0], [1, 1, 0], [-1, 1, 0]]);
  assert.deepEqual(boxOf(flat, { viewport }, { width: 320, height: 200 }), { x: 0, y: 0, width: 320, height: 200 });
});
