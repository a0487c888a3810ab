// The page around the viewer, a module: its start and the start's watch,
// the fetches, the loading text, the page's life and the commands. Each run
// of the program is a fresh instance (startRun, in the program's own module)
// on a context no run has drawn on: a fresh canvas's, or the one the browser
// gave back after taking it, so that a run that ended leaves nothing behind. The
// page starts at once, side by side, what the first run needs: the program's
// WebAssembly, compiled once for every run, and the face images, and says how
// far they are. It turns chosen pictures into faces, hands the buttons to the
// run as the keys and button they name, shows what the program prints and
// says how it ended, or why it cannot run here. The drawing order is the
// lesson's (../lesson/), loaded once the program has drawn.
import { list } from '../text.js';
import { lead, states } from './life.js';
import { Surface } from './surface.js';

// The site's facts, written in by the page's build in place of the string.
const site = '@SITE@';

const faceNames = Object.keys(site.faces);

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
  life.take('failure');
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
  drawn: false, // done with: a run has drawn, or ended before it could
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
    drag: forward('drag'),
    view: () => handle?.view() ?? null,
    // The frame's record, once the program is there.
    get record() {
      return handle?.record ?? null;
    },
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
const surface = new Surface(byId('viewer-box'), byId('viewer'),
                            { stage: byId('stage'), attributes: site.context, displayMode: site.displayMode, waitSeconds: 5 });

let ownFaces = new Map(); // faces made from the person's latest choice, by name
let asChosen = new Map(); // the list's item of each chosen face TGA, by name
let run = null;           // the latest run
let fresh = true;         // no run has drawn on the canvas's context: the page's own, or one given back
const notice = byId('notice');
const refused = byId('refused');

// An upright phone with the drawing order open (where the page's style says
// the stage holds its view): the viewer keeps the size that the order's
// boxes, as they stand, leave it, and the step's words take the room they
// need under it, the page growing where they need more than the screen, so
// that every count is read whole and the viewer never moves.
function holdView() {
  const stage = byId('stage');
  stage.classList.remove('held');
  if (life.state !== 'order' || getComputedStyle(stage).getPropertyValue('--holds-view').trim() !== '1' ||
      document.fullscreenElement)
    return;
  stage.style.setProperty('--view-height', `${byId('view').getBoundingClientRect().height}px`);
  stage.classList.add('held');
}
addEventListener('resize', () => holdView());
document.addEventListener('fullscreenchange', () => holdView());

// The page's life (life.js): the state it is in, shown. `take` moves it as
// the event leads, shows the state it comes to and says whether it moved:
// only then does the page do what the event asks.
const life = {
  state: 'loading',
  take(event, words = '') {
    const next = lead(this.state, event);
    if (!next)
      return false;
    const from = this.state;
    this.state = next;
    document.body.dataset.life = next;
    const shown = states[next];
    if (from === 'order') {
      lessonLoaded.close();
      orderStart.setAttribute('aria-pressed', 'false');
    }
    // The commands, full screen among them, only while a run takes them.
    commands.forEach((button) => { button.disabled = !shown.live; });
    full.disabled = !shown.live;
    if (!shown.live)
      surface.leaveFullscreen();
    again.hidden = !shown.again;
    ended.textContent = next === 'ended' ? words : '';
    // The surface's words stand in the viewer's own box, which keeps its
    // size; what is loading stands there until the first frame, but while
    // they do.
    notice.textContent = next === 'waiting' || next === 'lost' ? words : '';
    notice.hidden = !notice.textContent;
    if (!loading.drawn) {
      loading.box.hidden = next !== 'loading';
      loading.lastArrival = performance.now();
      loading.show();
    }
    holdView();
    return true;
  },
};
document.body.dataset.life = life.state;

// A start that cannot finish says so in words and offers to start again,
// which loads the page afresh: a throw in the page's own code before the
// first frame, or files of which nothing more has come for a while.
let reloadOnAgain = false;
function startFailed(sentence) {
  if (loading.drawn || life.state === 'failed')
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
// Nothing more for this long of a file still on its way, while the page is
// loading: it is not coming. A wait for the surface is not counted.
const stallSeconds = 10;
const stallWatch = setInterval(() => {
  if (loading.drawn) {
    clearInterval(stallWatch);
  } else if (life.state === 'loading' && performance.now() - loading.lastArrival > stallSeconds * 1000) {
    const missing = loading.missing();
    startFailed(missing.length
      ? `Nothing more of ${list(missing)} has arrived for ${stallSeconds} s: the server or the connection has ` +
        'stopped sending it. Start it again to load the page afresh.'
      : `The program and its face images have arrived, but it has not started in ${stallSeconds} s. Start it ` +
        'again to load the page afresh.');
  }
}, 1000);

// The browser took the surface, at any moment from the page's start on: the
// run has ended with it, or never starts. Given back, a fresh run starts on
// the context given back, on the same images and with the keyboard where it
// was; not given back in time, the person can start it on a fresh canvas.
surface.lost = () => {
  if (life.take('loss', 'The browser took the viewer\'s drawing surface away. It comes back by itself, and the ' +
                'program then starts again with the same images; the turn is lost.'))
    run?.end();
};
surface.gone = () => life.take('gone', 'The browser has not given the viewer\'s drawing surface back. Start the ' +
  'program again to draw on a new one.');
surface.restored = () => {
  if (!lead(life.state, 'restore'))
    return;
  const refocus = surface.focusedWhenLost;
  // The context given back holds nothing of the run that drew on it.
  fresh = true;
  start('restore');
  if (refocus)
    surface.focus();
};

// A fresh run on a canvas no run has drawn on: the page's own, whose context
// was made as the page started, or one given back; else a fresh canvas.
function start(event = 'start') {
  if (!lead(life.state, event))
    return;
  run?.end();
  // A fresh canvas stops any wait for the old one's context.
  if (!fresh)
    surface.renew();
  fresh = false;
  life.take(event);
  stdout.textContent = '';
  stderr.textContent = '';
  refused.textContent = '';
  const refusedFaces = [];
  // What a run tells counts only while it is the page's latest.
  const latest = (tell) => (...args) => {
    if (run === handle)
      tell(...args);
  };
  const handle = run = startRun({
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
    firstFrame: latest(() => {
      if (!life.take('firstFrame'))
        return;
      loading.drawn = true;
      loading.done();
      // Nothing is left to watch: a quit soon after leaves no timer behind.
      clearInterval(stallWatch);
      whenIdle(() => loadLesson().catch(() => {}));
      // A link's view, once the program has said its modes, after this.
      if (followLink && location.hash)
        setTimeout(() => withLink('follow'));
      followLink = false;
    }),
    modes: showModes,
    backToLive: () => life.take('leave'),
    // Before the first frame too: then what it wrote on standard error is
    // all there is to say why.
    exited: latest((status) => {
      const before = life.state === 'loading';
      const words = `The program ended with exit status ${status}` + (!before ? '.' : stderr.textContent
        ? ' before it drew its first frame; what it wrote on standard error is below.'
        : ' before it drew its first frame.');
      if (!life.take('exit', words))
        return;
      // Nothing watches the ended run's canvas; the next run gets a fresh one.
      surface.release();
      if (before) {
        loading.drawn = true;
        clearInterval(stallWatch);
      }
      surface.whenWindowed(() => again.focus());
    }),
    noWebGL: latest(() => {
      fault('This browser has no WebGL, which the viewer draws with. Turn on hardware acceleration in the ' +
            'browser\'s settings, or try another browser.');
    }),
    failed: latest((error) => {
      fault(`The program could not be loaded: ${error.message}.`);
    }),
    // A throw inside the program, said as its own, and the page afresh offered.
    crashed: latest((error) => {
      clearInterval(stallWatch);
      fault(`The program stopped on an error: ${error.message}. Start it again to load the page afresh.`);
      reloadOnAgain = true;
      again.hidden = false;
    }),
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
let modesNow = null;
function showModes(modes) {
  modesNow = modes;
  for (const button of document.querySelectorAll('#commands button[data-mode]')) {
    const on = modes[button.dataset.mode];
    button.setAttribute('aria-pressed', String(on));
    button.querySelector('.state').textContent = on ? 'on' : 'off';
  }
}

// The drawing order, the lesson: its code fetched and run only once the
// program has drawn, as the order is first opened or in idle time after the
// first frame; it gets the surface, and the run's record as it opens.
let lessonLoading = null;
let lessonLoaded = null;
// One that did not arrive is asked for again at the next opening.
function loadLesson() {
  lessonLoading ??= import('../lesson/order.js').then(({ lesson }) => (lessonLoaded = lesson(surface)), (error) => {
    lessonLoading = null;
    throw error;
  });
  return lessonLoading;
}
const whenIdle = (task) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(() => task())
                                                                       : setTimeout(task, 500));
const orderStart = byId('order-start');
async function enterOrder(wanted, bad) {
  const lesson = await loadLesson().catch(() => null);
  if (!lesson && life.state === 'running')
    ended.textContent = 'The drawing order\'s code did not arrive. Press Drawing order to ask for it again.';
  if (!lesson || life.state !== 'running' || !run.record || !lesson.open(run.record, wanted, bad))
    return;
  life.take('open');
  orderStart.setAttribute('aria-pressed', 'true');
}
orderStart.addEventListener('click', () => (life.state === 'order' ? life.take('leave') : enterOrder()));

// A link to the view (link.js, loaded when one is followed or copied): the
// page's first run follows the address's, once; Copy link writes one.
let followLink = true;
const linkPage = {
  get run() {
    return run;
  },
  modes: () => modesNow,
  openOrder: (wanted, bad) => (life.state === 'order' ? null : enterOrder(wanted, bad)),
  order: () => (life.state === 'order' ? lessonLoaded.state() : null),
};
const withLink = (use) => import('./link.js').then((link) => link[use](linkPage));
// A fragment changed while the page runs (a link pasted into the same tab,
// Back, Forward) is followed as a fresh link is: the program starts afresh
// and follows it once it has drawn.
addEventListener('hashchange', () => {
  followLink = true;
  if (life.state !== 'loading')
    start();
});
byId('copy-link').addEventListener('click', () => withLink('copy'));
byId('order-leave').addEventListener('click', () => {
  life.take('leave');
  orderStart.focus();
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

// A choice or a drop: the faces made from it (own-images.js, loaded then),
// and the program started afresh on them.
async function useFiles(fileList) {
  const { chooseFaces } = await import('./own-images.js');
  ({ ownFaces, asChosen } = await chooseFaces(fileList, faceNames, byId('chosen')));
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
