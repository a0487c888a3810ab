// One run of the program, in its own frame. It takes the program's bytes
// fetched by the page and the face images, which go into the program's
// working directory before main runs, and sends what the program prints to
// the page. Touch, the page's buttons and Tab are handled here, before the
// toolkit sees them: the program gets only the mouse events and key codes a
// mouse and a keyboard would give it.
'use strict';

// The page, once its script has run: the first run's frame starts loading
// with the page, so this script may come first, and then waits in the page's
// list. Opened from disk, a frame may not reach the page at all, and the
// program never starts.
let host = null;
const hostReady = new Promise((resolve) => {
  if (location.protocol === 'file:')
    return;
  const page = window.parent;
  const ready = () => resolve(host = page.orvalisPage);
  if (page.orvalisPage)
    ready();
  else
    (page.orvalisWaiting ||= []).push(ready);
});
const canvas = document.getElementById('canvas');

// The right button turns the cube before the first release; no menu.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('mousedown', () => canvas.focus());

// The toolkit's listeners sit on the window in the capture phase; these are
// registered before them, so they run first and can keep an event from them.

// Tab moves the focus, in and out of the viewer, as on any page.
for (const type of ['keydown', 'keyup']) {
  window.addEventListener(type, (event) => {
    if (event.key === 'Tab')
      event.stopImmediatePropagation();
  }, true);
}

// A mouse event on the canvas, at a point of the page given in CSS pixels;
// the toolkit maps it to the canvas's 640 x 640.
function mouse(type, button, x, y) {
  canvas.dispatchEvent(new MouseEvent(type, {
    bubbles: true, cancelable: true, button, buttons: type === 'mouseup' ? 0 : 1 << button,
    clientX: x, clientY: y, screenX: x, screenY: y,
  }));
}

// What one key press gives the toolkit: its key code, as a keyboard's would.
function press(key) {
  const code = key === ' ' ? 32 : key.toUpperCase().charCodeAt(0);
  for (const type of ['keydown', 'keyup']) {
    const event = new KeyboardEvent(type, { key, bubbles: true, cancelable: true });
    for (const name of ['keyCode', 'which'])
      Object.defineProperty(event, name, { get: () => code });
    canvas.dispatchEvent(event);
  }
}

// One finger is the left button. Two fingers pinch: each step of the zoom
// factor in the ratio of their distance to where it started is one 'z'
// (apart) or 'x' (together); a pinch does not turn the cube.
const zoomStep = Math.log(1.0125);
const touch = { finger: null, x: 0, y: 0, pinch: null, steps: 0 };
const distance = (touches) => Math.hypot(touches[0].clientX - touches[1].clientX,
                                         touches[0].clientY - touches[1].clientY);

function onTouch(event) {
  event.stopImmediatePropagation();
  if (event.target !== canvas)
    return;
  event.preventDefault();
  const touches = event.touches;
  if (event.type === 'touchstart') {
    if (touches.length === 1 && touch.pinch === null) {
      const t = touches[0];
      touch.finger = t.identifier;
      touch.x = t.clientX;
      touch.y = t.clientY;
      mouse('mousedown', 0, t.clientX, t.clientY);
    } else if (touches.length === 2) {
      // The left button comes up where it last was, so nothing turns.
      if (touch.finger !== null)
        mouse('mouseup', 0, touch.x, touch.y);
      touch.finger = null;
      touch.pinch = distance(touches);
      touch.steps = 0;
    }
  } else if (event.type === 'touchmove') {
    if (touch.finger !== null) {
      const t = [...event.changedTouches].find((c) => c.identifier === touch.finger);
      if (t) {
        touch.x = t.clientX;
        touch.y = t.clientY;
        mouse('mousemove', 0, t.clientX, t.clientY);
      }
    } else if (touch.pinch !== null && touches.length >= 2) {
      // A hair's width keeps a distance of exactly one step from rounding down.
      const ratio = Math.log(distance(touches) / touch.pinch) / zoomStep;
      const steps = Math.trunc(ratio + Math.sign(ratio) * 1e-9);
      for (; touch.steps < steps; ++touch.steps)
        press('z');
      for (; touch.steps > steps; --touch.steps)
        press('x');
    }
  } else {
    // touchend, touchcancel
    if (touch.finger !== null && ![...touches].some((t) => t.identifier === touch.finger)) {
      mouse('mouseup', 0, touch.x, touch.y);
      touch.finger = null;
    }
    if (touches.length === 0)
      touch.pinch = null;
  }
}
for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
  window.addEventListener(type, onTouch, { capture: true, passive: false });

// What the page's buttons call.
window.orvalisRun = {
  key: press,
  middleClick() {
    const box = canvas.getBoundingClientRect();
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    mouse('mousedown', 1, x, y);
    mouse('mouseup', 1, x, y);
  },
};

// A drop on the viewer is a drop on the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length)
    host.drop(event.dataTransfer.files);
});

var Module = {
  canvas,
  arguments: [],
  print: (line) => host.stdout(line),
  printErr: (line) => host.stderr(line),
  // The page fetched the program's bytes; each run compiles its own copy
  // here, so that the module belongs to this frame as its imports do.
  instantiateWasm(imports, done) {
    hostReady.then(() => host.program())
      .then((bytes) => WebAssembly.instantiate(new Uint8Array(bytes), imports))
      .then(({ instance, module }) => done(instance, module))
      .catch((error) => host.failed(error));
    return {};
  },
  // exit() ends the run here, with its status; the throw unwinds the program.
  quit: (status, toThrow) => {
    host.exited(status);
    throw toThrow;
  },
  // main waits for the face images, which the page may still be fetching.
  preRun: [() => {
    Module.addRunDependency('faces');
    hostReady.then(() => host.faces()).then((files) => {
      // The program only reads them, so the files may keep the page's bytes
      // rather than copies.
      for (const [name, bytes] of files)
        Module.FS.writeFile(name, bytes, { canOwn: true });
      Module.removeRunDependency('faces');
    });
  }],
  // The toolkit found no WebGL for the window; the program stops before it draws.
  noWebGL: () => host.noWebGL(),
};

// For the tests: how much memory the program holds.
window.orvalisMemoryBytes = () => Module.HEAP8.length;
