// The page's life as a table: its states, what each shows, and where each
// event leads from each of them. Pure, so that every pair of state and event
// can be walked without a browser; the page (page.js) shows the state and
// does what an event that moved it asks.
//
// A run goes from loading to running, into the drawing order and back, and
// ends (its exit, before its first frame too); its surface lost, the page
// waits for it, and given back a fresh run starts on it (loading), or, not
// given back in time, it is lost until the person starts again. A failure,
// of the program or of the page's own start, ends the page's life.
export const states = {
  loading: { live: false },
  running: { live: true },
  order: { live: true },
  ended: { live: false, again: true },
  waiting: { live: false },
  lost: { live: false, again: true },
  failed: { live: false },
};

// The events: a new run asked for (a choice of images, "Start it again"),
// the drawing order opened and left, and what the run and its surface tell:
// the run's first frame, its exit, a throw inside it or a start that cannot
// be made, the surface's context lost, given back, and not given back in time.
export const events = ['start', 'open', 'leave', 'firstFrame', 'exit', 'failure', 'loss', 'restore', 'gone'];

// Where an event leads; one a state does not name leaves the page where it
// is and asks nothing of it: what comes from a run already ended, or a
// surface no run is drawing on.
const leads = {
  loading: { start: 'loading', firstFrame: 'running', exit: 'ended', failure: 'failed', loss: 'waiting' },
  running: { start: 'loading', open: 'order', exit: 'ended', failure: 'failed', loss: 'waiting' },
  order: { start: 'loading', leave: 'running', exit: 'ended', failure: 'failed', loss: 'waiting' },
  ended: { start: 'loading', failure: 'failed' },
  waiting: { start: 'loading', failure: 'failed', restore: 'loading', gone: 'lost' },
  lost: { start: 'loading', failure: 'failed', restore: 'loading' },
  failed: {},
};

// The state `event` takes the page to from `state`, or null where it stays.
export function lead(state, event) {
  if (!(state in leads) || !events.includes(event))
    throw new Error(`the page's life has no state ${state} or no event ${event}`);
  return leads[state][event] ?? null;
}
