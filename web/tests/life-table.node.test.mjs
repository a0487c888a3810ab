// The page's life walked pair by pair, without a browser: every state takes
// every event, and each pair leads where a person would expect. The rows
// are what the page must do, written out here, not read from the table.
import { events, lead, states } from '../page/life.js';

import assert from 'node:assert/strict';
import { test } from 'node:test';

// For each state, the state each event leads to; '-' where the page stays
// and does nothing: an event that cannot come from a run still going.
const expected = {
  //         start      open     leave      firstFrame exit     failure   loss       restore    gone
  loading: ['loading', '-', '-', 'running', 'ended', 'failed', 'waiting', '-', '-'],
  running: ['loading', 'order', '-', '-', 'ended', 'failed', 'waiting', '-', '-'],
  order: ['loading', '-', 'running', '-', 'ended', 'failed', 'waiting', '-', '-'],
  ended: ['loading', '-', '-', '-', '-', 'failed', '-', '-', '-'],
  waiting: ['loading', '-', '-', '-', '-', 'failed', '-', 'loading', 'lost'],
  lost: ['loading', '-', '-', '-', '-', 'failed', '-', 'loading', '-'],
  failed: ['-', '-', '-', '-', '-', '-', '-', '-', '-'],
};
const eventOrder = ['start', 'open', 'leave', 'firstFrame', 'exit', 'failure', 'loss', 'restore', 'gone'];

test('every state takes every event, and leads where the page must go', () => {
  assert.deepEqual(Object.keys(states).sort(), Object.keys(expected).sort());
  assert.deepEqual([...events].sort(), [...eventOrder].sort());
  const wrong = [];
  for (const [state, row] of Object.entries(expected)) {
    eventOrder.forEach((event, i) => {
      const got = lead(state, event) ?? '-';
      if (got !== row[i])
        wrong.push(`${state} + ${event}: ${got}, not ${row[i]}`);
    });
  }
  assert.deepEqual(wrong, []);
});

test('what each state shows: the commands live only while a run takes them, "Start it again" where one ended', () => {
  const live = Object.keys(states).filter((s) => states[s].live);
  const again = Object.keys(states).filter((s) => states[s].again);
  assert.deepEqual(live.sort(), ['order', 'running']);
  assert.deepEqual(again.sort(), ['ended', 'lost']);
});

test('a state or an event the life does not know is a fault of the page, said', () => {
  assert.throws(() => lead('paused', 'start'), /no state paused/);
  assert.throws(() => lead('running', 'exited'), /no event exited/);
});
