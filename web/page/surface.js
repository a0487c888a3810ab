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
export class Surface {
  constructor(box, canvas, { stage, attributes, displayMode, waitSeconds }) {
    this.box = box;
    this.stage = stage;
    this.attributes = attributes;
    this.displayMode = displayMode;
    this.waitSeconds = waitSeconds;
    this.resized = null;          // the toolkit's: (side, cleared) as the buffer's side changes
    this.refitted = null;         // the lesson's: the buffer's side changed, and the toolkit has been told
    this.lost = null;             // the page's: the browser took the context
    this.restored = null;         // the page's: it gave it back
    this.gone = null;             // the page's: it did not within waitSeconds
    this.focusedWhenLost = false; // the viewer had the keyboard as its context went
    this.make(canvas);
  }

  make(canvas) {
    this.canvas = canvas;
    // The page's first canvas has its context already, made as it was
    // parsed with these attributes (index.html): this is that one.
    this.context = canvas.getContext('webgl', this.attributes);
    this.listening = new AbortController();
    const on = (type, handler) => canvas.addEventListener(type, handler, { signal: this.listening.signal });
    on('webglcontextlost', (event) => {
      // Told the browser: the page waits for the context to come back.
      event.preventDefault();
      this.wasLost();
    });
    on('webglcontextrestored', () => {
      this.isLost = false;
      this.stopWaiting();
      this.restored?.();
    });
    // The page's first context may have been lost before anything here
    // listened (its document keeps it waitable): that loss is told now, once
    // the page has set its handlers.
    this.isLost = false;
    if (this.context?.isContextLost())
      queueMicrotask(() => this.wasLost());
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

  // The browser took the context: once for each loss, however it is heard.
  wasLost() {
    if (this.isLost || !this.context?.isContextLost())
      return;
    this.isLost = true;
    this.focusedWhenLost = document.activeElement === this.canvas;
    this.waiting = setTimeout(() => {
      this.waiting = 0;
      this.gone?.();
    }, this.waitSeconds * 1000);
    this.lost?.();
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

