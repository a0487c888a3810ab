// The drawing order, the lesson the page loads when it is first opened: a
// scene made from the last frame the program drew (the record's scene, its
// cube alone or with others, scenes.js), drawn again by a method one drawing
// at a time, each step said in words beside the viewer from what the GL did
// with it and its face outlined over the view; or the scene's exact result,
// layer by layer (exact.js). At a method's last step what differs from the
// exact result, and where a fragment came after a nearer one, is counted and
// marked, and the exact result can be flipped to at any step. A click or tap
// on the view, or the arrow keys in the history, follow one pixel through it
// (history.js). The page hands it the drawing surface and, as it opens, the
// run's record; it tells the page nothing.
import { describe } from './describe.js';
import { look } from './look.js';
import { blendOver, weightNames, weights } from './blend.js';
import { capabilitiesOf, targetsOf } from './capable.js';
import { clearBytes, exactResult, sortedAt, wrong } from './exact.js';
import { PixelHistory } from './history.js';
import { bufferSpace, measure, picture, pixelHistory, windowSpace } from './measure.js';
import { Memory, scratch } from './memory.js';
import { methodNames, objectDepth, offered, registry } from './methods.js';
import { painterOf } from './painter.js';
import { OverPage, backdropNames, backdrops, composite, overBlends, overScene } from './over.js';
import { depthPeel } from './peel.js';
import { eyeZ, sceneTitles, scenesOf } from './scenes.js';
import { weightedBlended } from './weighted.js';
import { costText, exactLines, historyLines, layerText, liveText, noDepthWritesText, overLines, overText, peelLines,
         peelText, sideName, stepText, turningText, turnText, weightedLines, weightedText } from './words.js';

const byId = (id) => document.getElementById(id);
const magenta = [255, 0, 255, 255], cyan = [0, 255, 255, 255];
const idle = (task) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(task) : setTimeout(task));
const svg = (id, attributes) => {
  for (const [name, value] of Object.entries(attributes))
    byId(id).setAttribute(name, value);
};

// The lesson on the page's surface; `open` with a run's record shows the
// drawing order of its last frame (false where it has none yet), `close`
// takes it away again.
export function lesson(surface) {
  const state = { record: null, scenes: null, sceneName: 'program', scene: null, method: 'passes', kind: 'drawings',
                  draws: null, entry: null, steps: null, at: 0, timer: 0, width: 0, height: 0, verdict: null,
                  measured: null, exact: null, memory: null, screen: null, screenMemory: null, offered: null,
                  flipped: false, opened: false, can: null, layers: null, weight: 'equal', turn: '', turning: false,
                  settle: 0, frameTime: 0, passesTime: 0, cost: null, over: false };
  // A sheet of its own, made here: the page's policy lets in no style
  // element made at run time.
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(look);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  const orderPlay = byId('order-play');
  const marks = byId('marks');
  const differs = byId('differs');
  // The choosers of the scene and the method, each choice by name with its
  // title, and the button that flips to the exact result, made here, where
  // their names are.
  const element = (tag, attributes, text = '') => Object.assign(document.createElement(tag), attributes,
                                                                 { textContent: text });
  const chooser = (id, label, titles) => {
    const choice = element('select', { id });
    choice.append(...Object.entries(titles).map(([name, title]) => new Option(title, name)));
    byId('how-line').append(element('label', { htmlFor: id }, label), choice);
    return choice;
  };
  const sceneChoice = chooser('scene', 'Scene', sceneTitles);
  const how = chooser('how', 'How', Object.fromEntries(methodNames.map((name) => [name, registry[name].title])));
  // Depth peeling's layers, 1 to the scene's depth, and weighted blending's
  // weights: each shown with its method alone.
  const layersChoice = chooser('layers', 'Layers', {});
  const weightChoice = chooser('weights', 'Weights', Object.fromEntries(weightNames.map((n) => [n, weights[n].title])));
  const showChooser = (choice, on) => {
    choice.hidden = !on;
    choice.labels[0].hidden = !on;
  };
  showChooser(layersChoice, false);
  showChooser(weightChoice, false);
  const flip = element('button', { type: 'button', id: 'flip' }, 'Exact result');
  flip.setAttribute('aria-pressed', 'false');
  flip.setAttribute('aria-keyshortcuts', 'E');
  byId('how-line').append(flip);
  // The frame over the page, and its choices: the backdrop, the blend, the
  // clear alpha and whether the canvas's colour is premultiplied, on a line
  // of their own at the panel's end, where they take no room from the
  // history on a small screen.
  const overButton = element('button', { type: 'button', id: 'over-page' }, 'Over the page');
  overButton.setAttribute('aria-pressed', 'false');
  const overLine = element('p', { id: 'over-line' }), overChoiceBox = element('span', { id: 'over-choices', hidden: true });
  overLine.append(overButton, overChoiceBox);
  byId('order').append(overLine);
  const overChooser = (id, label, titles) => {
    const choice = element('select', { id });
    choice.append(...Object.entries(titles).map(([name, title]) => new Option(title, name)));
    overChoiceBox.append(element('label', { htmlFor: id }, label), choice);
    return choice;
  };
  const backdropChoice = overChooser('backdrop', 'Backdrop',
                                     Object.fromEntries(backdropNames.map((n) => [n, backdrops[n].title])));
  const blendChoice = overChooser('over-blend', 'Blend',
                                  Object.fromEntries(Object.entries(overBlends).map(([n, b]) => [n, b.title])));
  const clearChoice = overChooser('clear-alpha', 'Clear alpha', { 0: '0', 1: '1' });
  const premultipliedChoice = overChooser('premultiplied', 'Premultiplied', { yes: 'yes', no: 'no' });
  const overPage = new OverPage(surface.box, byId('differs'));
  // The picture shown, as a pixel's history names it: the method's, or the
  // exact result flipped to in its place; in the program's cube, alone.
  const shownName = () => registry[state.method].title + (kinds[state.kind].named?.() ?? '');
  const methodName = () => (state.flipped ? `the exact result, in place of ${shownName()}` : shownName()) +
    (state.sceneName === 'program' ? '' : `, in ${sceneChoice.selectedOptions[0].textContent}`);
  const history = new PixelHistory(surface, state, { marked: () => showMarks(), linesAt: (x, y) => linesAt(x, y),
                                                      methodName, turns: () => isLive() });

  // The scene's fragments in the program's window and its exact result,
  // kept for the scene shown, made in the same memory each time: another
  // scene's is made again when it is shown again.
  function exactOf(name) {
    if (state.exact?.name !== name) {
      const scene = state.scenes[name];
      state.exact = { name, ...state.record.withGL((gl) => exactResult(gl, scene, windowSpace(scene), state.memory)) };
    }
    return state.exact;
  }
  // The same in the screen's own pixels (the drawing buffer, in the
  // viewport the program has there), which the exact picture shown and a
  // pick's history through it are made of, so that each of its pixels is the
  // screen's: made as it is first shown, and again as the buffer changes
  // size. Where the buffer is the window, it is the window's.
  function screenExactOf(name) {
    const space = state.record.withGL((gl) => bufferSpace(gl));
    const own = windowSpace(state.scenes[name]);
    if (space.width === own.width && space.height === own.height &&
        space.viewport.every((v, k) => v === own.viewport[k]))
      return exactOf(name);
    const s = state.screen;
    if (s?.name !== name || s.result.width !== space.width || s.result.height !== space.height) {
      const scene = state.scenes[name];
      state.screen = { name, ...state.record.withGL((gl) => exactResult(gl, scene, space, state.screenMemory)) };
    }
    return state.screen;
  }
  // A method's entry in a scene, measured once in the program's window by
  // its kind (its steps, and what its verdict needs); what is wrong with it
  // once its last step is first shown (verdictOf), which needs the scene's
  // exact result.
  function measuredFor(sceneName, name) {
    const { kind } = registry[name];
    const key = `${sceneName} ${name}${kinds[kind].keyed?.() ?? ''}`;
    if (!state.measured.has(key))
      state.measured.set(key, { sceneName, kind, ...kinds[kind].measure(state.scenes[sceneName], sceneName, name) });
    return state.measured.get(key);
  }
  const verdictOf = (entry) => kinds[entry.kind].verdict(entry);
  // What the engine can do, tried once the order is open.
  const capabilities = () => (state.can ??= state.record.withGL((gl) => capabilitiesOf(gl)));
  // Whether the method shown has a picture of its own, which the exact
  // result can be flipped to in place of.
  const ownPicture = () => kinds[state.kind].own !== false;
  // The frame over the page is a list of drawings' own, at its step, where
  // the screen has room for its choices.
  const overShown = () => state.over && !!kinds[state.kind].over && !state.flipped &&
    getComputedStyle(overLine).display !== 'none';
  const overChoices = () => ({ backdrop: backdropChoice.value, blend: blendChoice.value,
                               clearAlpha: Number(clearChoice.value), premultiplied: premultipliedChoice.value === 'yes' });
  // The frame's bytes, alpha and all, at the drawing buffer's size, put into
  // the canvas over the page; its pixel (x, y) from the top left, RGBA.
  function showOver() {
    if (!overShown()) {
      overPage.hide();
      return null;
    }
    const choices = overChoices();
    const frame = state.record.withGL((gl) => {
      const space = bufferSpace(gl);
      return { width: space.width, height: space.height,
               bytes: picture(gl, overScene(state.scene, choices), state.draws.slice(0, state.at), space) };
    });
    overPage.show(frame.bytes, frame.width, frame.height, choices);
    return frame;
  }
  // The pixel of the frame over the page the words tell of: the picked one,
  // else the window's centre; its bytes, the backdrop's colour there and
  // what the page shows.
  function overAt(frame, pixel) {
    const { canvas } = surface;
    const [x, y] = pixel ?? [canvas.width >> 1, canvas.height >> 1];
    const i = ((frame.height - 1 - y) * frame.width + x) * 4, rgba = Array.from(frame.bytes.subarray(i, i + 4));
    const choices = overChoices(), box = canvas.getBoundingClientRect();
    const backdrop = overPage.backdropAt(choices.backdrop, x * box.width / canvas.width, y * box.height / canvas.height);
    // As the canvas says its colour is, and, for straight colour, as an
    // engine shows it that takes it as premultiplied whatever the canvas
    // says: the page cannot read the screen to find which this engine does.
    return { x, y, rgba, backdrop, choices, shown: composite(rgba, backdrop, choices.premultiplied),
             otherwise: choices.premultiplied ? null : composite(rgba, backdrop, true) };
  }

  // The face of the step shown, outlined over the view (dashed where it was
  // culled), the picked pixel marked, and at a method's last step what is
  // wrong with it.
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
    const v = state.verdict;
    differs.hidden = !v || !(v.differing || v.orderErrors) || state.flipped || state.at !== state.steps.length;
  }

  // The view of the step shown, or of the exact result where it is flipped
  // to, as the window holds it (and draws it again when it must); a GPU
  // method's says what it drew.
  const view = (gl) => (state.flipped ? exactView(gl) : kinds[state.kind].view(gl));
  // The exact result's picture shown, or its layers: the screen's, which at
  // an edge may be fewer than the window's.
  function exactView(gl) {
    const exact = screenExactOf(state.sceneName).result;
    const picture = state.flipped ? exact.last : exact.pictures[Math.min(state.at, exact.layers) - 1];
    painterOf(gl).showPicture(picture, exact.width, exact.height);
  }
  // A GPU method, its own picture shown, is drawn live: over each frame the
  // program draws, from that frame's record, so that the learner turns the
  // scene (a drag, the arrow keys, Spin, a pinch) and sees the method at the
  // program's frame rate; once the turn stops, the counts are made again.
  const isLive = () => !!kinds[state.kind].gpu && !state.flipped;
  const turnOf = (recorded) => recorded.draws.map((d) => `${Array.from(d.matrix).join(',')} ${d.modes.blend}`).join(';');
  const one = new Uint8Array(4);
  // A drawing waited for: how long it took, in milliseconds.
  const timed = (gl, draw) => {
    const start = performance.now();
    const drawn = draw();
    gl.readPixels(0, 0, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, one);
    return { time: performance.now() - start, drawn };
  };
  // The view drawn and timed, and what it cost on the screen (costText),
  // as a step is shown.
  function timedView(gl) {
    const { time, drawn } = timed(gl, () => view(gl));
    state.cost = { passes: drawn.passes, width: gl.drawingBufferWidth, height: gl.drawingBufferHeight,
                   ...targetsOf(gl, `buffer ${kinds[state.kind].gpu}`) };
    return time;
  }
  // Each of the program's frames: the scene made again where it turned.
  function liveView(gl) {
    const recorded = state.record.scene(), turn = recorded && turnOf(recorded);
    if (turn && turn !== state.turn) {
      state.turn = turn;
      state.scenes = scenesOf(recorded);
      state.scene = state.scenes[state.sceneName];
      turning();
    }
    state.frameTime = timed(gl, () => view(gl)).time;
  }
  // While the scene turns its counts are not this turn's: none is said or
  // marked until it has stood still a moment, and no press on the view is
  // held.
  function turning() {
    if (!state.turning) {
      state.turning = true;
      differs.hidden = true;
      for (const id of ['outline-under', 'outline'])
        svg(id, { points: '' });
      byId('order-step').textContent = turningText(methodName());
    }
    clearTimeout(state.settle);
    const settle = () => {
      if (history.held()) {
        state.settle = setTimeout(settle, 300);
        return;
      }
      state.turning = false;
      if (!state.opened || lost())
        return;
      Object.assign(state, { measured: new Map(), exact: null, screen: null });
      showMethod(state.sceneName, state.method, { at: state.at });
    };
    state.settle = setTimeout(settle, 300);
  }

  // Held at once as a method is first shown (`now`), which stops the
  // program's frames; then at the next frame, so that steps taken within
  // one frame are drawn once. A live method is drawn at once, timed, and
  // then over the program's frames.
  let viewFrame = 0;
  function showView(now) {
    cancelAnimationFrame(viewFrame);
    viewFrame = 0;
    if (isLive()) {
      // Beside the scene's two culled passes, drawn and timed as the method is.
      state.passesTime = state.record.withGL((gl) => timed(gl, () => painterOf(gl).show(state.scene,
        registry.passes.draws(state.scene), Infinity)).time);
      state.frameTime = state.record.withGL(timedView);
      state.record.over(liveView);
      return;
    }
    if (now)
      state.record.hold(view);
    else
      viewFrame = requestAnimationFrame(() => {
        viewFrame = 0;
        state.record?.hold(view);
      });
  }

  // Lost, and the page not yet told: nothing is measured or drawn on the
  // context until the page, told, closes the order.
  const lost = () => surface.context?.isContextLost() ?? true;

  function showStep(at, now = false) {
    if (lost())
      return;
    state.at = Math.max(1, Math.min(state.steps.length, at));
    const { at: count, entry } = state, last = count === state.steps.length;
    if (state.flipped || !ownPicture())
      screenExactOf(state.sceneName);
    showView(now);
    if (ownPicture() && last && !state.verdict) {
      state.verdict = verdictOf(entry);
      if (state.verdict)
        markWrong(state.verdict, state.width, state.height);
    }
    const { verdict, flipped } = state, layers = state.steps.length;
    if (state.turning)
      return;
    const live = isLive() ? (last ? costText(state.cost) : '') + liveText(state.frameTime, state.passesTime) : '';
    byId('order-step').textContent = kinds[state.kind].words({ at: count, steps: layers, last, entry, verdict,
                                                               flipped }) + live;
    const frame = showOver();
    if (frame)
      byId('order-step').textContent += overText(overAt(frame, history.pixelNow()), backdrops);
    overButton.disabled = !kinds[state.kind].over;
    byId('order-back').disabled = state.at === 1;
    byId('order-next').disabled = state.at === state.steps.length;
    showMarks();
    history.showStep();
  }
  // At the last step of the objects drawn whole in the scene's order, in a
  // scene whose objects lie apart: whether this turn makes that order right.
  function turnWords() {
    const { scene } = state;
    if (!scene.turnDecides || state.method !== 'passes' || state.at !== state.steps.length)
      return '';
    const nearest = scene.objects.reduce((a, b) => (objectDepth(scene, b) < objectDepth(scene, a) ? b : a));
    return turnText(scene.objects[0].name, nearest.name);
  }
  // A method with no drawings in a scene is not offered there: the nested
  // order where no object lies inside another. Found once a scene, while
  // the order is open: its scenes do not change. A method the engine cannot
  // run is disabled too, and its option says why.
  function offer(sceneName) {
    if (!state.offered.has(sceneName)) {
      const scene = state.scenes[sceneName];
      state.offered.set(sceneName, new Set([...how.options].map((o) => o.value)
        .filter((name) => offered(name, scene))));
    }
    for (const option of how.options) {
      const lacks = state.can && registry[option.value].lacks?.(state.can);
      option.disabled = !state.offered.get(sceneName).has(option.value) || !!lacks;
      option.textContent = registry[option.value].title + (lacks ? ` (not here: ${lacks})` : '');
    }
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
  // The exact result in the view in place of the step, or the step again,
  // at the same step.
  function flipTo(on) {
    state.flipped = on && ownPicture();
    flip.setAttribute('aria-pressed', String(state.flipped));
    showStep(state.at);
    history.show();
  }

  // The marks of what is wrong at the last step: the pixels that differ
  // from the exact result hatched in magenta, the order errors dotted in
  // cyan; the picture stays readable between them.
  function markWrong(verdict, width, height) {
    const m = verdict.marks;
    // Only the rectangle that holds marks is written: the canvas is clear
    // from when the method was chosen.
    let x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (let y = 0, i = 0; y < height; ++y)
      for (let x = 0; x < width; ++x, ++i)
        if (m[i]) {
          x0 = Math.min(x0, x);
          x1 = Math.max(x1, x);
          y0 = Math.min(y0, y);
          y1 = Math.max(y1, y);
        }
    if (x1 < 0)
      return;
    const marked = new ImageData(x1 - x0 + 1, y1 - y0 + 1), bytes = marked.data;
    for (let y = y0, k = 0; y <= y1; ++y)
      for (let x = x0, i = y * width + x0; x <= x1; ++x, ++i, k += 4) {
        // A lone pixel is marked whole, where a hatch could miss it.
        if ((m[i] & 1) && (verdict.lone || (x + y) % 6 < 2))
          bytes.set(magenta, k);
        else if ((m[i] & 2) && x % 4 === 2 && y % 4 === 2)
          bytes.set(cyan, k);
      }
    const context = differs.getContext('2d');
    context.putImageData(marked, x0, y0);
    // And ringed, so that a class sees where it is.
    context.strokeStyle = 'rgb(255, 0, 255)';
    context.lineWidth = 1;
    for (const { x, y } of verdict.lone ?? [])
      context.strokeRect(x - 4.5, y - 4.5, 10, 10);
  }

  // The method shown in the scene shown, from its first step or from `at`,
  // with the exact result flipped to where `flipped` asks and the method
  // has a picture of its own.
  function showMethod(sceneName, name, { at = 1, flipped = false } = {}) {
    if (lost())
      return false;
    const { kind } = registry[name];
    if (kinds[kind].gpu)
      capabilities();
    offer(sceneName);
    const option = [...how.options].find((o) => o.value === name);
    if (option.disabled)
      return false;
    const scene = state.scenes[sceneName];
    const entry = measuredFor(sceneName, name), { draws, width, height } = entry;
    const steps = kinds[kind].steps?.(entry) ?? entry.steps;
    showChooser(layersChoice, kinds[kind].chooser === layersChoice);
    showChooser(weightChoice, kinds[kind].chooser === weightChoice);
    Object.assign(state, { sceneName, scene, method: name, kind, entry, draws, steps, width, height, verdict: null });
    marks.setAttribute('viewBox', `0 0 ${width} ${height}`);
    differs.width = width;
    differs.height = height;
    flip.disabled = !ownPicture();
    state.flipped = flipped && ownPicture();
    flip.setAttribute('aria-pressed', String(state.flipped));
    showStep(at, true);
    history.show();
    return true;
  }

  // The picked pixel's history through the picture shown: the drawing
  // buffer's pixel (x, y) through the method's drawings; for the exact
  // result, shown as the method or flipped to, the fragments of that very
  // pixel of the screen, far to near.
  function linesAt(x, y) {
    if (lost())
      return null;
    return state.flipped ? exactLinesAt(x, y) : kinds[state.kind].lines(x, y);
  }
  // A pixel of the screen through the exact result: its fragments far to
  // near from the screen's own exact result, named; null outside it.
  function fragmentsAt(x, y) {
    const { scene } = state, { found, result } = screenExactOf(state.sceneName), { width, height } = result;
    if (x < 0 || y < 0 || x >= width || y >= height)
      return null;
    const faces = scene.faces.map((face, i) => ({ ...face, face: i }));
    const named = describe(scene, faces, faces.map(() => ({ nearer: {} })));
    const i = (height - 1 - y) * width + x;
    return { width, height, cleared: clearBytes(scene).slice(0, 3), exact: Array.from(result.last.subarray(i * 4, i * 4 + 3)),
             fragments: sortedAt(scene, found, i).map((f) => ({ ...f, name: sideName(named[f.face]),
                                                                blend: scene.faces[f.face].modes.blend })) };
  }
  // The exact history: every fragment far to near, each blended over the
  // farther ones; where it is flipped to, the whole picture is shown, and
  // every line is.
  function exactLinesAt(x, y) {
    const here = fragmentsAt(x, y);
    if (!here)
      return null;
    let over = here.cleared;
    const fragmentsHere = here.fragments.map((f) => {
      if (f.counts)
        over = blendOver(f.colour, over, f.blend, state.scene.blend);
      return { ...f, after: over };
    });
    const items = exactLines(here.cleared, fragmentsHere, state.scene.blend);
    return { width: here.width, height: here.height, items: state.flipped ? items.map(([, text]) => [0, text]) : items };
  }
  // A GPU method's history at a pixel: the method drawn on the screen and
  // its pixel read there, beside the exact result's fragments there.
  function gpuLinesAt(x, y, lines) {
    const here = fragmentsAt(x, y);
    if (!here)
      return null;
    const { screen, space } = state.record.withGL((gl) => {
      view(gl);
      const bytes = new Uint8Array(4);
      gl.readPixels(x, here.height - 1 - y, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, bytes);
      return { screen: Array.from(bytes.subarray(0, 3)), space: bufferSpace(gl) };
    });
    return { width: here.width, height: here.height, items: lines(here, screen, space) };
  }

  // What each kind of method in the registry is in the panel: its entry,
  // measured once a scene in the program's window, with its steps
  // (`measure`); its verdict at its last step (`verdict`); its view at a
  // step (`view`); its step's words (`words`); a picked pixel's history
  // through it (`lines`); and where they differ, its title's addition
  // (`named`), what else keys its entry (`keyed`), its chooser and the steps
  // it shows of its entry (`steps`), its link's pairs (`link`), whether its
  // frame can be shown over the page (`over`), and, for a method on the GPU,
  // drawn live over the program's frames, the prefix of its targets
  // (`gpu`).
  const stepOf = (count) => ({ count, outline: [], kept: 1 });
  // A GPU method's verdict: its last picture's, with as many layers as are shown.
  function pictureVerdict(entry) {
    const last = state.steps.length;
    if (!entry.verdicts.has(last)) {
      const { found, result } = exactOf(entry.sceneName);
      entry.verdicts.set(last, wrong(found, result, [], entry.pictures[last - 1]));
    }
    return entry.verdicts.get(last);
  }
  const kinds = {
    drawings: {
      over: true,
      measure(scene, sceneName, name) {
        const draws = registry[name].draws(scene);
        const counts = state.record.withGL((gl) => measure(gl, scene, draws, windowSpace(scene)));
        return { draws, width: counts.width, height: counts.height, last: counts.last,
                 steps: describe(scene, draws, counts.steps), verdict: draws.length ? undefined : null };
      },
      verdict(entry) {
        if (entry.verdict === undefined) {
          const { found, result } = exactOf(entry.sceneName);
          entry.verdict = wrong(found, result, entry.draws, entry.last);
        }
        return entry.verdict;
      },
      view: (gl) => painterOf(gl).show(state.scene, state.draws, state.at),
      words: ({ at, steps, last, verdict, flipped }) => stepText(state.steps[at - 1], at, steps, verdict, flipped) +
        turnWords() + (state.method === 'sortedNoDepthWrites' && verdict && last
          ? noDepthWritesText(verdict.orderErrors) : ''),
      // Over the page, the frame as drawn there, its alpha summed too, and
      // what the page shows of it.
      lines(x, y) {
        const { scene, draws } = state, drawn = overShown() ? overScene(scene, overChoices()) : scene;
        const found = state.record.withGL((gl) => pixelHistory(gl, drawn, draws, x, y));
        if (!found)
          return null;
        const items = historyLines({ ...found, blend: drawn.blend, alpha: overShown() }, state.steps);
        if (overShown())
          items.push(...overLines(overAt(showOver(), [x, y]), backdrops).map((text) => [state.steps.length, text]));
        return { width: found.width, height: found.height, items };
      },
    },
    // Peeled whole once, in the program's window; fewer layers are its
    // first steps.
    layers: {
      gpu: 'peel',
      chooser: layersChoice,
      named: () => `, ${state.steps.length} of ${state.entry.depth} layers`,
      link: () => ({ layers: state.steps.length }),
      // As many layers as are asked, up to the scene's depth; all of them
      // where none are.
      steps(entry) {
        const layers = Math.min(state.layers ?? entry.depth, entry.depth);
        layersChoice.replaceChildren(...entry.steps.map((_, k) => new Option(String(k + 1), String(k + 1))));
        layersChoice.value = String(layers);
        return entry.steps.slice(0, layers);
      },
      measure(scene, sceneName) {
        const r = exactOf(sceneName).result, space = windowSpace(scene);
        const peeled = state.record.withGL((gl) => depthPeel(gl, scene, space, r.layers));
        return { draws: null, width: r.width, height: r.height, depth: r.layers, beyond: r.counts,
                 pictures: peeled.pictures, verdicts: new Map(), format: capabilities().format,
                 steps: peeled.counts.map(stepOf) };
      },
      verdict: pictureVerdict,
      view: (gl) => depthPeel(gl, state.scene, bufferSpace(gl), state.at, { read: false, screen: true }),
      words: ({ at, steps, entry, verdict, flipped }) => peelText({ at, layers: steps,
        count: state.steps[at - 1].count, depth: entry.depth, beyond: entry.beyond[steps] ?? 0, verdict,
        format: entry.format, flipped }),
      lines: (x, y) => gpuLinesAt(x, y, (here, screen) => peelLines(here.cleared, here.fragments.reverse(),
                                                                    state.steps.length, screen)),
    },
    passes: {
      gpu: 'weighted',
      chooser: weightChoice,
      named: () => `, ${weights[state.weight].title}`,
      keyed: () => ` ${state.weight}`,
      link: () => ({ weights: state.weight }),
      steps(entry) {
        weightChoice.value = state.weight;
        return entry.steps;
      },
      measure(scene) {
        const space = windowSpace(scene);
        const w = state.record.withGL((gl) => weightedBlended(gl, scene, space, state.weight));
        return { draws: null, width: space.width, height: space.height, pictures: w.pictures, passes: w.passes,
                 format: w.format, verdicts: new Map(), steps: w.pictures.map(() => stepOf(0)) };
      },
      verdict: pictureVerdict,
      view: (gl) => weightedBlended(gl, state.scene, bufferSpace(gl), state.weight,
                                    { read: false, screen: true, show: state.at - 1 }),
      words: ({ at, entry, verdict, flipped }) => weightedText({ at, weight: state.weight, passes: entry.passes,
                                                                 format: entry.format, verdict, flipped }),
      // Every fragment there in the scene's order, with its distance from
      // the eye.
      lines: (x, y) => gpuLinesAt(x, y, (here, screen, space) => weightedLines(here.cleared, here.fragments
        .sort((a, b) => a.face - b.face).map((f) => ({ ...f, z: eyeZ(state.scene.faces[f.face], space, x,
                                                                         here.height - 1 - y, f.depth) })),
        state.weight, screen, here.exact)),
    },
    // The reference itself, which has no picture of its own to flip from.
    exact: {
      own: false,
      measure(scene, sceneName) {
        const r = exactOf(sceneName).result;
        return { draws: null, width: r.width, height: r.height, verdict: null, steps: r.counts.map(stepOf) };
      },
      verdict: () => null,
      view: exactView,
      words: ({ at, steps }) => layerText(at, steps, state.steps[at - 1].count),
      lines: exactLinesAt,
    },
  };

  const stepTo = (at) => {
    play(false);
    showStep(at);
  };
  // The buffer changed size under the drawing order: the exact picture made
  // again in the screen's new pixels, and a picked pixel's history in them.
  surface.refitted = () => {
    if (!state.opened)
      return;
    showStep(state.at, true);
    history.show();
  };
  const back = () => stepTo(state.at - 1);
  const next = () => stepTo(state.at + 1);
  orderPlay.addEventListener('click', () => play(!state.timer));
  byId('order-back').addEventListener('click', back);
  byId('order-next').addEventListener('click', next);
  flip.addEventListener('click', () => flipTo(!state.flipped));
  // Over the page, or back; a choice there draws it again at the same step.
  const overTo = (on) => {
    state.over = on;
    overButton.setAttribute('aria-pressed', String(on));
    overChoiceBox.hidden = !on;
    showStep(state.at);
    history.show();
  };
  overButton.addEventListener('click', () => overTo(!state.over));
  for (const choice of [backdropChoice, blendChoice, clearChoice, premultipliedChoice])
    choice.addEventListener('change', () => overTo(true));
  // Chosen at the last step, a method opens at its last step, and the
  // exact result shown stays shown: methods are compared where they end.
  const choose = () => {
    const at = state.at === state.steps.length ? Infinity : 1, flipped = state.flipped;
    play(false);
    offer(sceneChoice.value);
    if (how.selectedOptions[0].disabled)
      how.value = 'passes';
    showMethod(sceneChoice.value, how.value, { at, flipped });
  };
  how.addEventListener('change', choose);
  sceneChoice.addEventListener('change', choose);
  layersChoice.addEventListener('change', () => {
    state.layers = Number(layersChoice.value);
    choose();
  });
  weightChoice.addEventListener('change', () => {
    state.weight = weightChoice.value;
    choose();
  });
  // The replay's own keys, wherever the focus is, the choosers included
  // (their arrow keys still choose): a presenter's remote sends Page Down
  // and Page Up; Home and End go to the first and the last step. Other keys
  // on the viewer are the program's, and bring the live view back.
  document.addEventListener('keydown', (event) => {
    if (!state.opened || event.ctrlKey || event.altKey || event.metaKey)
      return;
    const action = { n: next, PageDown: next, b: back, PageUp: back, Home: () => stepTo(1),
                     End: () => stepTo(Infinity), k: () => play(!state.timer),
                     e: () => flipTo(!state.flipped) }[event.key];
    if (!action)
      return;
    event.preventDefault();
    event.stopPropagation();
    action();
  }, true);

  return {
    // `wanted`, from a link: the scene, method, step, the exact result in
    // its place, and picked pixel (the centre of a pixel of the screen, in
    // the program's window) to show, the step paused; a pair it cannot show
    // is noted in `bad`, as the link wrote it.
    open(record, wanted = {}, bad = []) {
      const recorded = record.scene();
      if (!recorded)
        return false;
      Object.assign(state, { record, scenes: scenesOf(recorded), turn: turnOf(recorded), measured: new Map(),
                             exact: null, memory: new Memory(), screen: null, screenMemory: new Memory(),
                             offered: new Map(), can: null, layers: wanted.layers ?? null,
                             weight: wanted.weights ?? 'equal' });
      sceneChoice.value = wanted.scene ?? 'program';
      how.value = wanted.how ?? 'passes';
      history.clear();
      if (!showMethod(sceneChoice.value, how.value)) {
        if (!wanted.scene && !wanted.how)
          return false;
        bad.push(...['scene', 'how'].filter((n) => n in wanted).map((n) => `${n}=${wanted[n]}`));
        sceneChoice.value = 'program';
        how.value = 'passes';
        if (!showMethod('program', 'passes'))
          return false;
      }
      state.opened = true;
      // The trials of what the engine can do, with the first drawings they
      // make the GL ready for, while the learner reads the first step; a
      // method it cannot run is then disabled.
      idle(() => {
        if (state.opened && !lost()) {
          capabilities();
          offer(state.sceneName);
        }
      });
      if (wanted.layers && state.entry.depth && wanted.layers > state.entry.depth)
        bad.push(`layers=${wanted.layers}`);
      byId('order').hidden = false;
      marks.removeAttribute('hidden');
      if (wanted.pixel)
        history.pick(...wanted.pixel, true);
      if (wanted.step && wanted.step > state.steps.length)
        bad.push(`step=${wanted.step}`);
      else if (wanted.step)
        showStep(wanted.step);
      if (wanted.exact)
        flipTo(true);
      if (!('step' in wanted))
        play(true);
      return true;
    },
    // What a link to the drawing order shown says: its scene, method, step,
    // whether the exact result is shown in its place, and picked pixel (its
    // centre in the program's window, with the drawing buffer's size, or null).
    state: () => ({ scene: state.sceneName, how: state.method, step: state.at, exact: state.flipped,
                    layers: null, weights: 'equal', ...kinds[state.kind].link?.(),
                    pixel: history.windowPoint() && { at: history.windowPoint(),
                                                      buffer: [surface.canvas.width, surface.canvas.height] } }),
    // Leaving the drawing order, whatever leaves it: the panel and the marks
    // go, the run shows its live view again, where it still can, and the
    // lesson's working memory is let go.
    close() {
      play(false);
      cancelAnimationFrame(viewFrame);
      clearTimeout(state.settle);
      state.turning = false;
      state.opened = false;
      state.steps = null;
      byId('order').hidden = true;
      overPage.hide();
      marks.setAttribute('hidden', '');
      differs.hidden = true;
      byId('order-step').textContent = '';
      state.record?.live();
      state.record = state.scenes = state.scene = state.measured = state.exact = state.memory = null;
      state.screen = state.screenMemory = state.offered = state.can = null;
      scratch.release();
    },
  };
}
