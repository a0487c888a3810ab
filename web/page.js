// The page around the viewer, a module. Each run of the program is a fresh
// instance on a fresh canvas (startRun, in the program's own module), so that
// a run that ended leaves nothing behind. The page starts at once, side by
// side, what the first run needs: the program's WebAssembly, compiled once for
// every run, and the face images, and says how far they are. It turns chosen
// pictures into faces, hands the buttons to the run as the keys and button
// they name, shows what the program prints and says how it ended, or why it
// cannot run here.

// The site's facts, written in by the page's build in place of the string.
const site = '@SITE@';

const faceNames = Object.keys(site.faces);
// Names in a sentence: "a, b and c"; with `between` "; " for names that
// hold commas themselves: "a, 1; b, 2; and c, 3".
const list = (names, between = ', ') => names.length < 2 ? names.join('') :
  names.slice(0, -1).join(between) + (between === ', ' ? ' and ' : `${between}and `) + names[names.length - 1];

const byId = (id) => document.getElementById(id);
const stdout = byId('stdout');
const stderr = byId('stderr');
const ended = byId('ended');
const again = byId('again');
const full = byId('full');
// The commands a run takes, live once it has drawn; Full screen is the page's.
const commands = [...document.querySelectorAll('#commands button:not(#full)')];

// Says why the program cannot run here, in place of the viewer.
function fault(sentence) {
  if (life.state !== 'failed')
    life.go('failed');
  // Nothing of the surface reacts again on a page that cannot run.
  surface.dispose();
  const box = byId('fault');
  box.textContent = sentence;
  box.hidden = false;
  loading.done();
  byId('viewer-box').hidden = true;
  byId('commands').hidden = true;
}

// Until the first run's first frame the viewer says what is loading and how
// far it is, in bytes as they arrive: the program's script (counted whole
// once its import is done), its WebAssembly and the faces. A
// file a host sends compressed arrives larger than it is stored, so each
// counts up to its own size.
const loading = {
  box: byId('loading'),
  bar: byId('loading-bar'),
  text: byId('loading-text'),
  total: site.programSizes[0] + site.programSizes[1] +
    faceNames.reduce((sum, name) => sum + site.faces[name][1], 0),
  got: new Map(),
  lastArrival: performance.now(),
  count(file, bytes, size) {
    this.got.set(file, Math.min(size, (this.got.get(file) || 0) + bytes));
    this.lastArrival = performance.now();
    this.show();
  },
  // The files that have not arrived whole, as the server names them.
  missing() {
    const files = [['js', programJs, site.programSizes[0]], ['wasm', site.wasm, site.programSizes[1]],
                   ...faceNames.map((name) => [name, ...site.faces[name]])];
    return files.filter(([file, , size]) => (this.got.get(file) || 0) < size)
      .map(([, url]) => url.replace(/^\.\//, '').split('?')[0]);
  },
  show() {
    if (this.box.hidden)
      return;
    const kib = (bytes) => Math.ceil(bytes / 1024);
    let got = 0;
    for (const bytes of this.got.values())
      got += bytes;
    this.bar.max = this.total;
    this.bar.value = got;
    this.text.textContent = got < this.total
      ? `Loading the program and its face images: ${kib(got)} of ${kib(this.total)} KiB`
      : 'Starting the program';
  },
  done() {
    this.box.hidden = true;
    byId('viewer-box').removeAttribute('aria-busy');
  },
};
loading.show();

// The program's own module, with the call that starts a run. Imported, not
// a static import, so that this script runs as soon as it is in, while the
// rest is on its way, and counts what arrives.
const programJs = '@PROGRAM_JS@';
const programModule = import(programJs);
programModule.then(() => loading.count('js', site.programSizes[0], site.programSizes[0]), () => {});

// Starts a run (startRun, in the program's module) once that module is in;
// what it returns stands for the run until then.
function startRun(options) {
  let handle = null;
  let ended = false;
  programModule.then((module) => {
    if (!ended)
      handle = module.startRun(options);
  }, () => {
    if (!ended)
      options.failed(new Error(`${programJs.slice(2).split('?')[0]} did not load`));
  });
  const forward = (name) => (...args) => handle?.[name](...args);
  return {
    key: forward('key'),
    middleClick: forward('middleClick'),
    drawingOrder: forward('drawingOrder'),
    history: forward('history'),
    showStep: forward('showStep'),
    live: forward('live'),
    picture: () => (handle ? handle.picture() : Promise.resolve(null)),
    end() {
      ended = true;
      handle?.end();
    },
  };
}

// A file the page's head began to fetch, its response taken once; fetched
// here where the head did not.
function fetchOnce(url) {
  const early = window.orvalisFetches?.[url];
  if (early) {
    delete window.orvalisFetches[url];
    return early;
  }
  return fetch(url);
}

// A response's bytes, counted as they arrive.
async function bytesOf(response, file, size) {
  const reader = response.body.getReader();
  const chunks = [];
  let length = 0;
  for (let chunk; !(chunk = await reader.read()).done;) {
    chunks.push(chunk.value);
    length += chunk.value.length;
    loading.count(file, chunk.value.length, size);
  }
  const bytes = new Uint8Array(length);
  chunks.reduce((at, chunk) => (bytes.set(chunk, at), at + chunk.length), 0);
  return bytes;
}

// The program, fetched and compiled once for every run. From its bytes, not
// a streamed compile, so that a host may give it any type.
async function fetchProgram() {
  const response = await fetchOnce(site.wasm);
  if (!response.ok)
    throw new Error(`${site.wasm.split('?')[0]} is not on the server (HTTP ${response.status})`);
  const bytes = await bytesOf(response, 'wasm', site.programSizes[1]);
  try {
    return await WebAssembly.compile(bytes);
  } catch {
    throw new Error(`${site.wasm.split('?')[0]} is not WebAssembly`);
  }
}

// A face as the program reads it: unpacked here, unless the host sent the
// compressed file with a gzip Content-Encoding and the browser unpacked it
// already (no gzip header then: a face TGA never starts with one). Streamed
// from the bytes in hand, not from a Blob, whose reads took 60 to 170 ms
// more as the page starts.
async function unpacked(bytes) {
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b)
    return bytes;
  const stream = new Response(bytes).body.pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The demo's own images, by name; one the host does not have, or that does
// not arrive whole, stays away, and the program says which is missing.
function fetchDemoFaces() {
  return Promise.all(faceNames.map(async (name) => {
    const [url, size] = site.faces[name];
    try {
      const response = await fetchOnce(url);
      return response.ok ? [name, await unpacked(await bytesOf(response, name, size))] : null;
    } catch {
      return null;
    }
  })).then((entries) => new Map(entries.filter(Boolean)));
}

const program = fetchProgram();
// A page that never starts a run must not report the program's absence as
// an uncaught error; a run reports it.
program.catch(() => {});
const demoFaces = fetchDemoFaces();
// The viewer's drawing surface: the one owner of its canvas, as a renderer
// owns its canvas. It makes the canvas's WebGL context with the attributes
// the program's display mode asks for, keeps the drawing buffer at the
// displayed size times the pixel ratio (up to 2048 a side, so the picture is
// sharp at any size and density), takes the stage the viewer stands on into
// and out of full screen (the commands and the replay's words and controls
// stay beside it there), holds a pointer's capture for the toolkit, and
// watches for the browser taking the context and giving it back, waiting
// `waitSeconds` for that. Each run gets a fresh canvas (`renew`): a canvas
// keeps its first context, and what a run attached to the old one goes with it.
class Surface {
  constructor(box, canvas, { stage, attributes, displayMode, waitSeconds }) {
    this.box = box;
    this.stage = stage;
    this.attributes = attributes;
    this.displayMode = displayMode;
    this.waitSeconds = waitSeconds;
    this.resized = null;          // the toolkit's: (side, cleared) as the buffer's side changes
    this.refitted = null;         // the page's: the buffer's side changed, and the toolkit has been told
    this.lost = null;             // the page's: the browser took the context
    this.restored = null;         // the page's: it gave it back
    this.gone = null;             // the page's: it did not within waitSeconds
    this.focusedWhenLost = false; // the viewer had the keyboard as its context went
    this.make(canvas);
  }

  make(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('webgl', this.attributes);
    this.listening = new AbortController();
    const on = (type, handler) => canvas.addEventListener(type, handler, { signal: this.listening.signal });
    on('webglcontextlost', (event) => {
      // Told the browser: the page waits for the context to come back.
      event.preventDefault();
      this.focusedWhenLost = document.activeElement === canvas;
      this.waiting = setTimeout(() => {
        this.waiting = 0;
        this.gone?.();
      }, this.waitSeconds * 1000);
      this.lost?.();
    });
    on('webglcontextrestored', () => {
      this.stopWaiting();
      this.restored?.();
    });
    this.fit();
    // The space the layout gives the viewer, fitted again as it changes.
    this.observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => this.fit());
    this.observer?.observe(this.box.parentElement);
  }

  // The viewer as the largest square its space holds, and the drawing
  // buffer at its displayed size: the CSS size times the pixel ratio, which
  // every engine gives (the element's device-pixel box is not, and emulated
  // ratios leave it out). Where the buffer can be that size, the viewer is
  // exactly so many device pixels (a whole number of CSS pixels where the
  // ratio is whole), moved by less than a pixel onto a whole CSS pixel,
  // where engines paint it as laid out: each pixel of the buffer is then one
  // of the screen, unblurred, and a pick finds the pixel the screen shows.
  // A size set again, even the same, would clear the buffer.
  fit() {
    const space = this.box.parentElement.getBoundingClientRect(), ratio = devicePixelRatio;
    const room = Math.min(space.width, space.height);
    const css = Number.isInteger(ratio) ? Math.floor(room + 0.01) : Math.floor(room * ratio + 0.01) / ratio;
    const whole = Math.round(css * ratio);
    const side = Math.max(1, Math.min(2048, whole));
    const style = this.box.style;
    style.left = style.top = '';
    style.width = style.height = side === whole && css > 0 ? `${css}px` : '';
    if (style.width) {
      const at = this.box.getBoundingClientRect();
      style.left = `${Math.ceil(at.left - 0.01) - at.left}px`;
      style.top = `${Math.ceil(at.top - 0.01) - at.top}px`;
    }
    const cleared = this.canvas.width !== side || this.canvas.height !== side;
    if (cleared)
      this.canvas.width = this.canvas.height = side;
    this.resized?.(side, cleared);
    if (cleared)
      this.refitted?.();
  }

  // The toolkit's: told the buffer's side now and whenever it changes; null
  // stops it.
  onResize(callback) {
    this.resized = callback;
    if (callback)
      callback(this.canvas.width, false);
  }

  capture(pointerId) {
    this.canvas.setPointerCapture(pointerId);
  }

  focus() {
    this.canvas.focus({ preventScroll: true });
  }

  stopWaiting() {
    clearTimeout(this.waiting);
    this.waiting = 0;
  }

  // A fresh canvas in the old one's place, for a new run.
  renew() {
    this.release();
    const fresh = this.canvas.cloneNode(false);
    this.canvas.replaceWith(fresh);
    this.make(fresh);
  }

  get fullscreenOffered() {
    return document.fullscreenEnabled && typeof this.stage.requestFullscreen === 'function';
  }

  get fullscreen() {
    return document.fullscreenElement === this.stage;
  }

  // The stage the canvas stands on, so that the canvas keeps its run and its
  // listeners, and the viewer the keys.
  enterFullscreen() {
    return this.stage.requestFullscreen().then(() => this.focus(), () => {});
  }

  leaveFullscreen() {
    if (this.fullscreen)
      document.exitFullscreen();
  }

  // Runs `callback` once the box is out of full screen: now, or as it leaves.
  whenWindowed(callback) {
    if (!document.fullscreenElement)
      callback();
    else
      document.addEventListener('fullscreenchange', () => this.whenWindowed(callback), { once: true });
  }

  release() {
    this.listening.abort();
    this.observer?.disconnect();
    this.stopWaiting();
  }

  // Nothing of the surface reacts to anything after this.
  dispose() {
    this.release();
    this.resized = this.refitted = this.lost = this.restored = this.gone = null;
  }
}

const surface = new Surface(byId('viewer-box'), byId('viewer'),
                            { stage: byId('stage'), attributes: site.context, displayMode: site.displayMode, waitSeconds: 5 });

let ownFaces = new Map(); // faces made from the person's latest choice, by name
let asChosen = new Map(); // the list's item of each chosen face TGA, by name
let run = null;           // the latest run
let fresh = true;         // the page's canvas has had no run yet
const notice = byId('notice');
const refused = byId('refused');

// The page's life, in one place: each state and what it shows, and the
// states it may go to. A run goes from loading to running, into the drawing
// order and back, and ends (a quit key), or its surface is lost and waited
// for (then a fresh run starts, or, not given back in time, it is lost for
// good); a start that cannot be made has failed. A new run (a choice of
// images, "Start it again", a surface given back) starts from anywhere but
// a failure.
const life = {
  state: 'loading',
  states: {
    loading: { to: ['loading', 'running', 'waiting', 'failed'], live: false },
    running: { to: ['loading', 'order', 'ended', 'waiting', 'failed'], live: true },
    order: { to: ['loading', 'running', 'ended', 'waiting', 'failed'], live: true },
    ended: { to: ['loading', 'failed'], live: false, again: true },
    waiting: { to: ['loading', 'lost', 'failed'], live: false },
    lost: { to: ['loading', 'failed'], live: false, again: true },
    failed: { to: [], live: false },
  },
  go(next, words = '') {
    if (!this.states[this.state].to.includes(next))
      throw new Error(`the page cannot go from ${this.state} to ${next}`);
    const from = this.state;
    this.state = next;
    document.body.dataset.life = next;
    const shown = this.states[next];
    if (from === 'order')
      closeOrder();
    // The commands, full screen among them, only while a run takes them.
    commands.forEach((button) => { button.disabled = !shown.live; });
    full.disabled = !shown.live;
    if (!shown.live)
      surface.leaveFullscreen();
    again.hidden = !shown.again;
    ended.textContent = next === 'ended' ? words : '';
    // The surface's words stand in the viewer's own box, which keeps its size.
    notice.textContent = next === 'waiting' || next === 'lost' ? words : '';
    notice.hidden = !notice.textContent;
  },
};
document.body.dataset.life = life.state;

// A start that cannot finish says so in words and offers to start again,
// which loads the page afresh: a throw in the page's own code before the
// first frame, or files of which nothing more has come for a while.
let reloadOnAgain = false;
function startFailed(sentence) {
  if (loading.box.hidden)
    return;
  clearInterval(stallWatch);
  run?.end();
  fault(sentence);
  reloadOnAgain = true;
  again.hidden = false;
}
const ownFault = (what) => startFailed(`The page could not start the program: its code failed (${what}). ` +
  'Start it again to load the page afresh.');
addEventListener('error', (event) => ownFault(event.message));
addEventListener('unhandledrejection', (event) => ownFault(event.reason?.message ?? String(event.reason)));
// Nothing more for this long of a file still on its way: it is not coming.
const stallSeconds = 10;
const stallWatch = setInterval(() => {
  if (loading.box.hidden) {
    clearInterval(stallWatch);
  } else if (performance.now() - loading.lastArrival > stallSeconds * 1000) {
    const missing = loading.missing();
    startFailed(missing.length
      ? `Nothing more of ${list(missing)} has arrived for ${stallSeconds} s: the server or the connection has ` +
        'stopped sending it. Start it again to load the page afresh.'
      : `The program and its face images have arrived, but it has not started in ${stallSeconds} s. Start it ` +
        'again to load the page afresh.');
  }
}, 1000);

// The browser took the surface: the run has ended with it. Given back, the
// program starts again on the same images, with the keyboard where it was;
// not given back in time, the person can start it on a fresh canvas.
surface.lost = () => {
  run?.end();
  life.go('waiting', 'The browser took the viewer\'s drawing surface away. It comes back by itself, and the ' +
    'program then starts again with the same images; the turn is lost.');
};
surface.gone = () => life.go('lost', 'The browser has not given the viewer\'s drawing surface back. Start the ' +
  'program again to draw on a new one.');
surface.restored = () => {
  const refocus = surface.focusedWhenLost;
  start();
  if (refocus)
    surface.focus();
};

// A fresh run on a fresh canvas; the first run takes the page's own canvas,
// whose context was made as the page started.
function start() {
  if (life.state === 'failed')
    return;
  run?.end();
  // A fresh canvas stops any wait for the old one's context.
  if (!fresh)
    surface.renew();
  fresh = false;
  life.go('loading');
  stdout.textContent = '';
  stderr.textContent = '';
  refused.textContent = '';
  const refusedFaces = [];
  run = startRun({
    surface,
    program,
    faces: demoFaces.then((faces) => new Map([...faces, ...ownFaces])),
    // A face the viewer refused is said beside it, and a chosen face TGA that
    // it refused, or warned of, says so in the list, with its own reason.
    stdout(line) {
      stdout.textContent += line + '\n';
      const face = faceNames.find((name) => line === site.loadFailure.replace('%s', name));
      if (face) {
        refusedFaces.push(face);
        refused.textContent = `The viewer could not load ${list(refusedFaces)}: why is under Standard error, ` +
          'below.';
      }
      if (asChosen.has(face))
        asChosen.get(face).dataset.refused = '';
    },
    stderr(line) {
      stderr.textContent += line + '\n';
      for (const [name, item] of asChosen) {
        if (line.startsWith(name + ': '))
          item.textContent = `${name}: ${'refused' in item.dataset ? 'refused by the viewer' :
            'used, with a warning from the viewer'}: ${line.slice(name.length + 2)}`;
      }
    },
    firstFrame() {
      loading.done();
      // Nothing is left to watch: a quit soon after leaves no timer behind.
      clearInterval(stallWatch);
      life.go('running');
    },
    modes: showModes,
    backToLive: () => life.go('running'),
    exited(status) {
      // Nothing watches the ended run's canvas; the next run gets a fresh one.
      surface.release();
      life.go('ended', `The program ended with exit status ${status}.`);
      surface.whenWindowed(() => again.focus());
    },
    noWebGL() {
      fault('This browser has no WebGL, which the viewer draws with. Turn on hardware acceleration in the ' +
            'browser\'s settings, or try another browser.');
    },
    failed(error) {
      fault(`The program could not be loaded: ${error.message}.`);
    },
  });
}

// The new viewer in view and focused, on a phone too, where the button is
// below it.
again.addEventListener('click', () => {
  if (reloadOnAgain) {
    location.reload();
    return;
  }
  start();
  surface.canvas.scrollIntoView({ block: 'nearest' });
  surface.focus();
});

// A button gives the run what its key, or the middle button, would.
for (const button of document.querySelectorAll('#commands button[data-key], #commands button[data-middle]')) {
  button.addEventListener('click', () => {
    if (button.dataset.key)
      run.key(button.dataset.key);
    else
      run.middleClick();
  });
}

// The buttons of the modes the keys switch show what the program says it is
// in: pressed or not, with the state's word beside the name, which stays.
function showModes(modes) {
  for (const button of document.querySelectorAll('#commands button[data-mode]')) {
    const on = modes[button.dataset.mode];
    button.setAttribute('aria-pressed', String(on));
    button.querySelector('.state').textContent = on ? 'on' : 'off';
  }
}

// The drawing order: the last frame the program drew, again, one drawing at
// a time, each step said in words beside the viewer from what the GL did
// with it, its face outlined over the view; or a contrast made from the same
// frame ("What if…"). A click or tap on the view, or the arrow keys in the
// history, follow one pixel through it. Any key on the viewer, or a command
// on the run, brings the live view back (backToLive).
const order = { steps: null, at: 0, timer: 0, list: 'program', width: 0, height: 0, pixel: null, pickedIn: null };
const orderStart = byId('order-start');
const orderPlay = byId('order-play');
const whatIf = byId('what-if');
const marks = byId('marks');
const differs = byId('differs');
const historyBox = byId('history');
const svg = (id, attributes) => {
  for (const [name, value] of Object.entries(attributes))
    byId(id).setAttribute(name, value);
};

const plural = (count, one, many = one + 's') => `${count} ${count === 1 ? one : many}`;
// A side of the cube by its image and where it is: no word of the winding's.
const sideName = (image, near) => `${image ? `image ${image}` : 'no image'} (a ${near ? 'near' : 'far'} side)`;
const nearerNames = (nearer) => list(nearer.map((n) => `${sideName(n.image, n.near)}, step ${n.step}`), '; ');
// The steps count the pixels of the program's window, whatever the screen has.
const windowPixels = (count) => plural(count, 'window pixel');
const otherWinding = (winding) => (winding === 'clockwise' ? 'counter-clockwise' : 'clockwise');
const facingOf = (step) => (step.frontFacing ? 'front-facing' : 'back-facing');
// What the GL did with one drawing, from its counts.
function whatItDid(step) {
  const facing = facingOf(step);
  if (step.covered === 0)
    return step.culled ? `${facing}, so culled; it covers no pixel of the window` : 'it covers no pixel of the window';
  if (step.kept === 0)
    return `${facing}, so culled: it adds none of its ${windowPixels(step.covered)}`;
  const laid = step.blend ? 'blended over what was there' : 'opaque, covering what was there';
  const rejected = step.kept - step.passed;
  const changed = step.changed < step.passed ? ` (${step.changed} of them changed colour)` : '';
  if (rejected === 0)
    return `drawn ${step.blend ? 'and ' : ''}${laid}: ${windowPixels(step.passed)}${changed}`;
  const are = step.nearer.length === 1 ? 'is' : 'are';
  if (step.passed === 0)
    return `drawn, but the depth test rejected all ${windowPixels(step.kept)} of it: ` +
      `${nearerNames(step.nearer)}, drawn before it, ${are} nearer there`;
  return `drawn, but the depth test rejected ${rejected} of its ${windowPixels(step.kept)}, where ` +
    `${nearerNames(step.nearer)}, drawn before it, ${are} nearer; the other ${step.passed}, ${laid}${changed}`;
}
function passName(step) {
  const pass = step.passes === 1 ? 'The one pass' : `Pass ${step.pass} of ${step.passes}`;
  const culls = !step.culls ? 'culls nothing'
    : step.culls === 'front-facing' ? `culls the front-facing drawings (${step.frontWinding} on the screen)`
    : step.culls === 'back-facing'
      ? `culls the back-facing drawings (${otherWinding(step.frontWinding)} on the screen)`
      : 'culls every drawing';
  return `${pass}, which ${culls}${step.depth ? '' : ', with the depth test off'}`;
}
function stepText(step, at, steps) {
  let text = `Step ${at} of ${steps}. ${passName(step)}: ${sideName(step.image, step.near)}, ${whatItDid(step)}.`;
  if (order.list !== 'program' && at === steps)
    text += order.differing === 0 ? ' Here no pixel of the window comes out otherwise than in the program\'s frame.'
      : ` ${plural(order.differing, 'pixel')} of the window ${order.differing === 1 ? 'comes' : 'come'} out ` +
        `otherwise than in the program's frame; ${order.differing === 1 ? 'it is' : 'they are'} marked.`;
  return text;
}

// The face of the step shown, outlined over the view (dashed where it was
// culled), and the picked pixel marked.
function showMarks() {
  const step = order.steps[order.at - 1];
  const points = step.outline.map(([x, y]) => `${x.toFixed(2)},${y.toFixed(2)}`).join(' ');
  for (const id of ['outline-under', 'outline']) {
    svg(id, { points });
    byId(id).classList.toggle('culled', step.kept === 0);
  }
  const cursor = byId('cursor');
  // An SVG element has no hidden property: the attribute it is.
  cursor.toggleAttribute('hidden', !order.pixel);
  if (order.pixel) {
    // Centred on the picked pixel of the screen, in the window's pixels the
    // marks are drawn in.
    const [x, y] = windowPoint(order.pixel);
    for (const id of ['cursor-under', 'cursor-box'])
      svg(id, { x: x - 4, y: y - 4, width: 8, height: 8 });
  }
  differs.hidden = order.list === 'program' || order.at !== order.steps.length;
}

function showStep(at) {
  order.at = Math.max(1, Math.min(order.steps.length, at));
  run.showStep(order.at);
  byId('order-step').textContent = stepText(order.steps[order.at - 1], order.at, order.steps.length);
  byId('order-back').disabled = order.at === 1;
  byId('order-next').disabled = order.at === order.steps.length;
  showMarks();
  showHistoryStep();
}
// A step about every second, from the first again where it had ended. The
// button says what it will do.
function play(on) {
  clearInterval(order.timer);
  order.timer = 0;
  orderPlay.textContent = on ? 'Pause' : 'Play';
  if (!on)
    return;
  if (order.at === order.steps.length)
    showStep(1);
  order.timer = setInterval(() => {
    showStep(order.at + 1);
    if (order.at === order.steps.length)
      play(false);
  }, 1000);
}

// The list shown: the program's frame or a contrast, from its first step.
function showList(name) {
  const shown = run.drawingOrder(name);
  if (!shown?.steps.length)
    return false;
  Object.assign(order, { list: name, steps: shown.steps, width: shown.width, height: shown.height,
                         differing: shown.differing });
  marks.setAttribute('viewBox', `0 0 ${shown.width} ${shown.height}`);
  differs.width = shown.width;
  differs.height = shown.height;
  if (shown.differs) {
    // The pixels that come out otherwise, hatched in magenta: the picture
    // stays readable between the lines.
    const marked = new ImageData(shown.width, shown.height);
    shown.differs.forEach((d, i) => {
      if (d && (i % shown.width + Math.floor(i / shown.width)) % 6 < 2)
        marked.data.set([255, 0, 255, 255], i * 4);
    });
    differs.getContext('2d').putImageData(marked, 0, 0);
  }
  showStep(1);
  if (order.pixel)
    showHistory();
  return true;
}
function enterOrder() {
  whatIf.value = 'program';
  order.pixel = null;
  byId('history-list').textContent = '';
  if (!showList('program'))
    return;
  life.go('order');
  byId('order').hidden = false;
  marks.removeAttribute('hidden');
  orderStart.setAttribute('aria-pressed', 'true');
  play(true);
}
// Leaving the drawing order, whatever leaves it (life.go): the panel and the
// marks go, and the run shows its live view again, where it still can.
function closeOrder() {
  play(false);
  order.steps = null;
  byId('order').hidden = true;
  marks.setAttribute('hidden', '');
  differs.hidden = true;
  byId('order-step').textContent = '';
  orderStart.setAttribute('aria-pressed', 'false');
  run.live();
}
orderStart.addEventListener('click', () => (life.state === 'order' ? life.go('running') : enterOrder()));
orderPlay.addEventListener('click', () => play(!order.timer));
const back = () => {
  play(false);
  showStep(order.at - 1);
};
const next = () => {
  play(false);
  showStep(order.at + 1);
};
byId('order-back').addEventListener('click', back);
byId('order-next').addEventListener('click', next);
byId('order-leave').addEventListener('click', () => {
  life.go('running');
  orderStart.focus();
});
whatIf.addEventListener('change', () => {
  play(false);
  showList(whatIf.value);
});

// The replay's own keys, wherever the focus is, the chooser included (its
// arrow keys still choose): a presenter's remote sends Page Down and Page
// Up. Other keys on the viewer are the program's, and bring the live view
// back.
document.addEventListener('keydown', (event) => {
  if (life.state !== 'order' || event.ctrlKey || event.altKey || event.metaKey)
    return;
  const action = { n: next, PageDown: next, b: back, PageUp: back, k: () => play(!order.timer) }[event.key];
  if (!action)
    return;
  event.preventDefault();
  event.stopPropagation();
  action();
}, true);

// One pixel's history: a pixel of the screen (of the drawing buffer, at
// whatever size and pixel ratio it has), the clear colour, then each
// drawing that covers it, in the order drawn, with what it brought and what
// the GL did, and last the colour the whole frame left there.
const rgb = (c) => `${c[0]}, ${c[1]}, ${c[2]}`;
// A sum's result as a learner can check it: whole where it is, else to
// enough places that it rounds to the nearest byte as printed; and the byte
// the GL stored, said as its own where it is not that nearest one.
function result(numerator, byte) {
  const exact = numerator / 255, nearest = Math.round(exact);
  if (numerator % 255 === 0)
    return byte === exact ? `${exact}` : `${exact}, which the GL stored as ${byte}`;
  let printed = exact.toFixed(2);
  for (let digits = 3; Math.abs(Number(printed) - nearest) >= 0.5; ++digits)
    printed = exact.toFixed(digits);
  return byte === nearest ? `${printed}, stored as ${byte}` : `${printed}, which the GL stored as ${byte}`;
}
// The blend's sums with the weights as the GL holds them, in 255ths of the
// source's alpha byte, ending on the bytes it stored (`after`).
function blendWords(source, over, after) {
  const a = source[3];
  const sums = [0, 1, 2].map((k) => `${source[k]} × ${a}/255 + ${over[k]} × ${255 - a}/255 = ` +
    result(source[k] * a + over[k] * (255 - a), after[k]));
  return `source ${rgb(source)} with alpha ${a}/255, over ${rgb(over)}: ${sums.join('; ')}`;
}
// The picked pixel of the drawing buffer as it is now: one picked before
// the buffer changed size (full screen, a turned phone) stays where it was
// on the view.
function pixelNow() {
  const size = [surface.canvas.width, surface.canvas.height];
  if (order.pixel && (order.pickedIn[0] !== size[0] || order.pickedIn[1] !== size[1])) {
    order.pixel = order.pixel.map((c, k) => Math.min(size[k] - 1, Math.floor((c + 0.5) * size[k] / order.pickedIn[k])));
    order.pickedIn = size;
  }
  return order.pixel;
}
// Where a pixel of the drawing buffer lies in the window's pixels (its
// centre), which the marks are drawn in.
const windowPoint = ([x, y]) => [(x + 0.5) * order.width / order.pickedIn[0],
                                 (y + 0.5) * order.height / order.pickedIn[1]];
function showHistory() {
  const [x, y] = pixelNow();
  const history = run.history(x, y);
  if (!history)
    return;
  const [wx, wy] = windowPoint([x, y]).map(Math.floor);
  byId('history-head').textContent = `Pixel ${x}, ${y} of the ${history.width} × ${history.height} drawing ` +
    `buffer, the screen's (from the top left), in pixel ${wx}, ${wy} of the program's ${order.width} × ` +
    `${order.height} window, through ${whatIf.selectedOptions[0].textContent}:`;
  // Each line with the step it tells of: the clear before the first, the
  // read-back with the last.
  const items = [[0, `Cleared to ${rgb(history.cleared)}.`]];
  let over = history.cleared;
  history.steps.forEach((at, i) => {
    const step = order.steps[i];
    if (!at.covered)
      return;
    const head = `Step ${i + 1}, ${sideName(step.image, step.near)}: `;
    if (!at.kept) {
      items.push([i + 1, head + `${facingOf(step)}, so culled; the colour stays ${rgb(over)}.`]);
    } else if (!at.passed) {
      const nearer = at.nearer.map((n) => order.steps[n]);
      items.push([i + 1, head + `the depth test rejected it: ${list(nearer.map((n) => sideName(n.image, n.near)))}, ` +
        `drawn before it, ${nearer.length === 1 ? 'is' : 'are'} nearer here; the colour stays ${rgb(over)}.`]);
    } else {
      items.push([i + 1, head + (step.blend ? blendWords(at.source, over, at.after)
        : `source ${rgb(at.source)}, opaque: it covers ${rgb(over)}`) + `; after it, ${rgb(at.after)}.`]);
      over = at.after;
    }
  });
  items.push([order.steps.length, `Read back from the frame: ${rgb(history.frame)}.`]);
  byId('history-list').replaceChildren(...items.map(([step, text]) => {
    const item = document.createElement('li');
    item.dataset.step = step;
    item.textContent = text;
    return item;
  }));
  showMarks();
  showHistoryStep();
}
// The history's line of the newest step shown (the clear before any, the
// read-back at the last), marked and brought into view within the history's
// own box, which the page around it does not scroll for.
function showHistoryStep() {
  const items = [...byId('history-list').children];
  const newest = items.filter((item) => Number(item.dataset.step) <= order.at).at(-1);
  for (const item of items)
    item.toggleAttribute('aria-current', item === newest);
  if (!newest)
    return;
  const box = historyBox.getBoundingClientRect(), line = newest.getBoundingClientRect();
  if (line.bottom > box.bottom)
    historyBox.scrollTop += Math.min(line.bottom - box.bottom, line.top - box.top);
  else if (line.top < box.top)
    historyBox.scrollTop += line.top - box.top;
}
function pick(x, y) {
  const size = [surface.canvas.width, surface.canvas.height];
  order.pixel = [x, y].map((c, k) => Math.max(0, Math.min(size[k] - 1, c)));
  order.pickedIn = size;
  showHistory();
}
// In the drawing order a press on the view picks the pixel of the screen
// under it, and the program sees none of the pointer's events.
for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) {
  surface.box.addEventListener(type, (event) => {
    if (life.state !== 'order')
      return;
    event.stopPropagation();
    if (type !== 'pointerdown')
      return;
    event.preventDefault();
    const { canvas } = surface, box = canvas.getBoundingClientRect();
    pick(Math.floor((event.clientX - box.left) * canvas.width / box.width),
         Math.floor((event.clientY - box.top) * canvas.height / box.height));
  }, true);
}
// A buffer that changed size under a picked pixel: its history again, in
// the new one.
surface.refitted = () => {
  if (life.state === 'order' && order.pixel)
    showHistory();
};
// The arrow keys move the picked pixel by one pixel of the screen while the
// history has the focus, ten at a time with Shift.
historyBox.addEventListener('keydown', (event) => {
  const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  const move = moves[event.key];
  if (!move || life.state !== 'order')
    return;
  event.preventDefault();
  const by = event.shiftKey ? 10 : 1;
  const at = pixelNow();
  if (at)
    pick(at[0] + move[0] * by, at[1] + move[1] * by);
  else
    pick(surface.canvas.width >> 1, surface.canvas.height >> 1);
});

// The view as it is shown, the drawing order's step too, as a PNG at the
// drawing buffer's resolution.
byId('save').addEventListener('click', async () => {
  const picture = await run.picture();
  if (!picture)
    return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(picture);
  link.download = 'orvalis-demo.png';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

// Full screen, where the browser offers it for an element; the browser's Esc
// or the button leaves it.
if (surface.fullscreenOffered) {
  full.hidden = false;
  full.addEventListener('click', () => {
    if (surface.fullscreen)
      surface.leaveFullscreen();
    else
      surface.enterFullscreen();
  });
  document.addEventListener('fullscreenchange', () => {
    full.setAttribute('aria-pressed', String(surface.fullscreen));
  });
  // In full screen Esc is the browser's way back to the page, not the quit
  // key: it stops here, before the viewer has it.
  surface.stage.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && surface.fullscreen) {
      event.stopPropagation();
      event.preventDefault();
      surface.leaveFullscreen();
    }
  }, true);
}

// A picture as a face: its middle square at the face size, 32-bit,
// uncompressed, bottom row first, its own alpha times the face opacity.
async function pictureFace(file) {
  const picture = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const side = site.faceSide;
  const square = Math.min(picture.width, picture.height);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, Math.floor((picture.width - square) / 2), Math.floor((picture.height - square) / 2),
                    square, square, 0, 0, side, side);
  picture.close();
  const rgba = context.getImageData(0, 0, side, side).data;
  const header = site.tga.headerBytes;
  const tga = new Uint8Array(header + side * side * 4);
  // 32 bits, 8 of them alpha, bottom row first; each field little-endian
  // where the header's layout puts it.
  const fields = { imageType: site.tga.trueColour, width: side, height: side, depth: 32, descriptor: 8 };
  for (const [name, value] of Object.entries(fields)) {
    const { at, bytes } = site.tga.fields[name];
    for (let b = 0; b < bytes; ++b)
      tga[at + b] = (value >> (8 * b)) & 0xff;
  }
  for (let row = 0; row < side; ++row) {
    const from = (side - 1 - row) * side * 4;
    let to = header + row * side * 4;
    for (let i = from; i < from + side * 4; i += 4, to += 4) {
      tga[to] = rgba[i + 2];
      tga[to + 1] = rgba[i + 1];
      tga[to + 2] = rgba[i];
      tga[to + 3] = Math.round(rgba[i + 3] * site.faceOpacity);
    }
  }
  return tga;
}


// A choice or a drop: face TGAs by name, pictures into the faces left, in
// turn; the list says what became of each file.
async function useFiles(fileList) {
  const files = [...fileList];
  const named = new Map();   // face name -> its file
  const pictures = [];       // [file, face bytes]
  const why = new Map();     // file -> why it was not used
  for (const file of files) {
    if (faceNames.includes(file.name)) {
      if (named.has(file.name))
        why.set(named.get(file.name), `not used; a later ${file.name} took its place`);
      named.set(file.name, file);
      continue;
    }
    try {
      pictures.push([file, await pictureFace(file)]);
    } catch {
      why.set(file, /\.tga$/i.test(file.name)
        ? `not used; the viewer reads only ${faceNames[0]} … ${faceNames.at(-1)}, and names are case-sensitive`
        : 'not used; it is not a picture this browser can read, nor one of ' +
          `${faceNames[0]} … ${faceNames.at(-1)}`);
    }
  }
  ownFaces = new Map();
  for (const [name, file] of named)
    ownFaces.set(name, new Uint8Array(await file.arrayBuffer()));
  const free = faceNames.filter((name) => !named.has(name));
  const became = new Map(pictures.map(([file]) => [file, []]));
  if (pictures.length)
    free.forEach((name, i) => {
      const [file, face] = pictures[i % pictures.length];
      ownFaces.set(name, face);
      became.get(file).push(name);
    });

  const chosen = byId('chosen');
  chosen.textContent = '';
  asChosen = new Map();
  for (const file of files) {
    const item = document.createElement('li');
    if (why.has(file))
      item.textContent = `${file.name}: ${why.get(file)}`;
    else if (became.has(file))
      item.textContent = became.get(file).length
        ? `${file.name}: a picture, made ${list(became.get(file))}`
        : `${file.name}: not used; every face already has an image chosen before it`;
    else {
      item.textContent = `${file.name}: used as it is`;
      asChosen.set(file.name, item);
    }
    chosen.append(item);
  }
  start();
}

byId('faces').addEventListener('change', (event) => useFiles(event.target.files));

// A drop anywhere on the page, the viewer included.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  if (event.dataTransfer.files.length)
    useFiles(event.dataTransfer.files);
});

start();
