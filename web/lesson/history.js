// One pixel's history in the drawing order: a pixel of the screen (of the
// drawing buffer, at whatever size and pixel ratio it has) picked by a press
// on the view or moved by the arrow keys in the history, followed through the
// method shown: the clear colour, then each drawing that covers it, in the
// order drawn, with what it brought and what the GL did, and last the colour
// the whole frame left there (the lines are the drawing order's, linesAt).

const byId = (id) => document.getElementById(id);

export class PixelHistory {
  // `order` is the drawing order's state (its steps, step shown and window
  // size); `marked` shows the marks again, `linesAt(x, y)` gives the
  // history of the drawing buffer's pixel through the method shown
  // ({width, height, items}: the buffer's size and the lines, each [step,
  // text]; null outside the buffer), `methodName` says the method shown,
  // and `turns()` whether the program takes the pointer to turn the scene.
  constructor(surface, order, { marked, linesAt, methodName, turns }) {
    this.surface = surface;
    this.order = order;
    this.marked = marked;
    this.linesAt = linesAt;
    this.methodName = methodName;
    this.box = byId('history');
    this.point = null;     // where the pick lies in the window's pixels (a pixel's centre), or null
    // In the drawing order a press on the view picks the pixel of the screen
    // under it, and the program sees none of the pointer's events; but where
    // the program turns the scene, it has them all, and a press released
    // where it began picks.
    const pick = (event) => {
      const { canvas } = surface, box = canvas.getBoundingClientRect();
      this.pick(Math.floor((event.clientX - box.left) * canvas.width / box.width),
                Math.floor((event.clientY - box.top) * canvas.height / box.height));
    };
    // The presses held on the view, by pointer, where each began; whether
    // any is, which keeps a turn going.
    const pressed = new Map();
    this.held = () => pressed.size > 0;
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) {
      surface.box.addEventListener(type, (event) => {
        if (!order.opened)
          return;
        if (turns()) {
          const began = pressed.get(event.pointerId);
          if (type === 'pointerdown')
            pressed.set(event.pointerId, { x: event.clientX, y: event.clientY, alone: pressed.size === 0 });
          else if (type === 'pointerup' && began?.alone && pressed.size === 1 &&
                   Math.hypot(event.clientX - began.x, event.clientY - began.y) < 4)
            pick(event);
          if (type === 'pointerup' || type === 'pointercancel')
            pressed.delete(event.pointerId);
          return;
        }
        event.stopPropagation();
        if (type !== 'pointerdown')
          return;
        event.preventDefault();
        pick(event);
      }, true);
    }
    // The arrow keys move the picked pixel by one pixel of the screen while
    // the history has the focus, ten at a time with Shift.
    this.box.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      const move = moves[event.key];
      if (!move || !order.opened)
        return;
      event.preventDefault();
      const by = event.shiftKey ? 10 : 1;
      const at = this.pixelNow();
      if (at)
        this.pick(at[0] + move[0] * by, at[1] + move[1] * by);
      else
        this.pick(surface.canvas.width >> 1, surface.canvas.height >> 1);
    });
  }

  clear() {
    this.point = null;
    byId('history-list').textContent = '';
  }

  // The drawing buffer's size, and the program's window's.
  sizes() {
    return [[this.surface.canvas.width, this.surface.canvas.height], [this.order.width, this.order.height]];
  }

  // The picked pixel of the drawing buffer as it is now, the one under the
  // picked point: one picked before the buffer changed size (full screen, a
  // turned phone) stays where it was on the view, and comes back whole at
  // the size it was picked at.
  pixelNow() {
    const [size, own] = this.sizes();
    return this.point && this.point.map((c, k) => Math.max(0, Math.min(size[k] - 1, Math.floor(c * size[k] / own[k]))));
  }

  // Where the picked pixel lies in the window's pixels (its centre), which
  // the marks are drawn in; null with none picked.
  windowPoint() {
    const at = this.pixelNow(), [size, own] = this.sizes();
    return at && at.map((c, k) => (c + 0.5) * own[k] / size[k]);
  }

  // The buffer's pixel (x, y), or with `inWindow` the one under that point
  // of the window's pixels (a link's).
  pick(x, y, inWindow = false) {
    const [size, own] = this.sizes();
    const at = inWindow ? [x, y] : [x, y].map((c, k) => (Math.max(0, Math.min(size[k] - 1, c)) + 0.5) *
                                                        own[k] / size[k]);
    this.point = at.map((c, k) => Math.max(0, Math.min(own[k], c)));
    this.show();
  }

  // The picked pixel's history through the method shown, where one is picked.
  show() {
    const at = this.pixelNow();
    if (!at)
      return;
    const [x, y] = at, order = this.order;
    const history = this.linesAt(x, y);
    if (!history)
      return;
    const [wx, wy] = this.windowPoint().map(Math.floor);
    byId('history-head').textContent = `Pixel ${x}, ${y} of the ${history.width} × ${history.height} drawing ` +
      `buffer, the screen's (from the top left), in pixel ${wx}, ${wy} of the program's ${order.width} × ` +
      `${order.height} window, through ${this.methodName()}:`;
    byId('history-list').replaceChildren(...history.items.map(([step, text]) => {
      const item = document.createElement('li');
      item.dataset.step = step;
      item.textContent = text;
      return item;
    }));
    this.marked();
    this.showStep();
  }

  // The history's line of the newest step shown (the clear before any, the
  // read-back at the last), marked and brought into view within the
  // history's own box, which the page around it does not scroll for.
  showStep() {
    const items = [...byId('history-list').children];
    const newest = items.filter((item) => Number(item.dataset.step) <= this.order.at).at(-1);
    for (const item of items)
      item.toggleAttribute('aria-current', item === newest);
    if (!newest)
      return;
    const box = this.box.getBoundingClientRect(), line = newest.getBoundingClientRect();
    if (line.bottom > box.bottom)
      this.box.scrollTop += Math.min(line.bottom - box.bottom, line.top - box.top);
    else if (line.top < box.top)
      this.box.scrollTop += line.top - box.top;
  }
}
