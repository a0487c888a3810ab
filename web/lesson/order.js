// The drawing order, the lesson the page loads when it is first opened: the
// last frame the program drew (the record's scene), drawn again by a method
// one drawing at a time, each step said in words beside the viewer from what
// the GL did with it and its face outlined over the view; the methods are
// the program's own order and the contrasts made from it ("What if…"). A
// click or tap on the view, or the arrow keys in the history, follow one
// pixel through it (history.js). The page hands it the drawing surface and,
// as it opens, the run's record; it tells the page nothing.
import { describe } from './describe.js';
import { PixelHistory } from './history.js';
import { differing, measure, windowSpace } from './measure.js';
import { methods } from './methods.js';
import { painterOf } from './painter.js';
import { stepText } from './words.js';

const byId = (id) => document.getElementById(id);
const svg = (id, attributes) => {
  for (const [name, value] of Object.entries(attributes))
    byId(id).setAttribute(name, value);
};

// The lesson on the page's surface; `open` with a run's record shows the
// drawing order of its last frame (false where it has none yet), `close`
// takes it away again.
export function lesson(surface) {
  const state = { record: null, scene: null, method: 'program', draws: null, steps: null, at: 0, timer: 0,
                  width: 0, height: 0, differing: null, measured: null, opened: false };
  const orderPlay = byId('order-play');
  const whatIf = byId('what-if');
  const marks = byId('marks');
  const differs = byId('differs');
  const history = new PixelHistory(surface, state, { marked: () => showMarks(), methodName: () =>
    whatIf.selectedOptions[0].textContent });

  // The counts of a method's drawings in the program's window, once a scene.
  function measuredFor(name) {
    if (!state.measured.has(name)) {
      const draws = methods[name](state.scene);
      state.measured.set(name, { draws, counts: state.record.withGL((gl) =>
        measure(gl, state.scene, draws, windowSpace(state.scene))) });
    }
    return state.measured.get(name);
  }

  // The face of the step shown, outlined over the view (dashed where it was
  // culled), and the picked pixel marked.
  function showMarks() {
    const step = state.steps[state.at - 1];
    const points = step.outline.map(([x, y]) => `${x.toFixed(2)},${y.toFixed(2)}`).join(' ');
    for (const id of ['outline-under', 'outline']) {
      svg(id, { points });
      byId(id).classList.toggle('culled', step.kept === 0);
    }
    const cursor = byId('cursor');
    const at = history.windowPoint();
    // An SVG element has no hidden property: the attribute it is.
    cursor.toggleAttribute('hidden', !at);
    if (at)
      for (const id of ['cursor-under', 'cursor-box'])
        svg(id, { x: at[0] - 4, y: at[1] - 4, width: 8, height: 8 });
    differs.hidden = state.method === 'program' || state.at !== state.steps.length;
  }

  function showStep(at) {
    state.at = Math.max(1, Math.min(state.steps.length, at));
    const { scene, draws } = state, count = state.at;
    state.record.hold((gl) => painterOf(gl).show(scene, draws, count));
    byId('order-step').textContent = stepText(state.steps[state.at - 1], state.at, state.steps.length,
                                              state.differing);
    byId('order-back').disabled = state.at === 1;
    byId('order-next').disabled = state.at === state.steps.length;
    showMarks();
    history.showStep();
  }
  // A step about every second, from the first again where it had ended. The
  // button says what it will do.
  function play(on) {
    clearInterval(state.timer);
    state.timer = 0;
    orderPlay.textContent = on ? 'Pause' : 'Play';
    if (!on)
      return;
    if (state.at === state.steps.length)
      showStep(1);
    state.timer = setInterval(() => {
      showStep(state.at + 1);
      if (state.at === state.steps.length)
        play(false);
    }, 1000);
  }

  // The method shown, from its first step: the program's order or a contrast.
  function showMethod(name) {
    const { draws, counts } = measuredFor(name);
    if (!draws.length)
      return false;
    const steps = describe(state.scene, draws, counts.steps);
    Object.assign(state, { method: name, draws, steps, width: counts.width, height: counts.height, differing: null });
    marks.setAttribute('viewBox', `0 0 ${counts.width} ${counts.height}`);
    differs.width = counts.width;
    differs.height = counts.height;
    if (name !== 'program') {
      const found = differing(measuredFor('program').counts.last, counts.last, counts.width, counts.height);
      state.differing = found.count;
      // The pixels that come out otherwise, hatched in magenta: the picture
      // stays readable between the lines.
      const marked = new ImageData(counts.width, counts.height);
      found.marks.forEach((d, i) => {
        if (d && (i % counts.width + Math.floor(i / counts.width)) % 6 < 2)
          marked.data.set([255, 0, 255, 255], i * 4);
      });
      differs.getContext('2d').putImageData(marked, 0, 0);
    }
    showStep(1);
    history.show();
    return true;
  }

  const back = () => {
    play(false);
    showStep(state.at - 1);
  };
  const next = () => {
    play(false);
    showStep(state.at + 1);
  };
  orderPlay.addEventListener('click', () => play(!state.timer));
  byId('order-back').addEventListener('click', back);
  byId('order-next').addEventListener('click', next);
  whatIf.addEventListener('change', () => {
    play(false);
    showMethod(whatIf.value);
  });
  // The replay's own keys, wherever the focus is, the chooser included (its
  // arrow keys still choose): a presenter's remote sends Page Down and Page
  // Up. Other keys on the viewer are the program's, and bring the live view
  // back.
  document.addEventListener('keydown', (event) => {
    if (!state.opened || event.ctrlKey || event.altKey || event.metaKey)
      return;
    const action = { n: next, PageDown: next, b: back, PageUp: back, k: () => play(!state.timer) }[event.key];
    if (!action)
      return;
    event.preventDefault();
    event.stopPropagation();
    action();
  }, true);

  return {
    open(record) {
      const scene = record.scene();
      if (!scene)
        return false;
      Object.assign(state, { record, scene, measured: new Map() });
      whatIf.value = 'program';
      history.clear();
      if (!showMethod('program'))
        return false;
      state.opened = true;
      byId('order').hidden = false;
      marks.removeAttribute('hidden');
      play(true);
      return true;
    },
    // Leaving the drawing order, whatever leaves it: the panel and the marks
    // go, and the run shows its live view again, where it still can.
    close() {
      play(false);
      state.opened = false;
      state.steps = null;
      byId('order').hidden = true;
      marks.setAttribute('hidden', '');
      differs.hidden = true;
      byId('order-step').textContent = '';
      state.record?.live();
      state.record = state.scene = state.measured = null;
    },
  };
}
