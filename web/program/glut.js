// The GLUT calls of the viewer, over the page's own DOM events: one window,
// the canvas of the page's drawing surface (Module.surface, which owns it:
// its context, its size, pointer capture, loss and restore); the display,
// reshape, keyboard, mouse, motion and idle callbacks; and the main loop on
// the browser's animation frames. Linked with --js-library beside fixed_function.js and in
// place of the toolchain's GLUT; only what the viewer calls is here, so a new
// GLUT call fails the link.
//
// What the program gets is what the native toolkit hands it. Positions are in
// the window's own pixels (glutInitWindowSize) whatever size the canvas is
// shown at. The mouse's left, middle and right buttons are GLUT's buttons 0,
// 1 and 2; one finger or a pen is the left button, and two fingers pinch,
// one 'z' (apart) or 'x' (together) for each step of the program's own zoom
// factor in their distance. Keys are the characters the keyboard callback
// gets natively; Tab, and keys with Ctrl, Alt or Meta, stay the browser's.
// While the window has the focus each arrow key is a left-button drag of
// 25 pixels in its direction.
//
// The drawing buffer is the canvas's displayed size in device pixels, as the
// surface keeps it, onto which the GL calls map the program's viewport. The
// window can be held on a drawing of another hand's (hold), the main loop
// with it, until a key or the mouse brings the live view back; or another
// hand may draw over each frame the program draws, in its place (over), the
// program running and taking its input as it does live. The run
// that owns the module ends the window (end), as it does when the browser
// takes the surface's context: every listener, the size's watch and the next
// animation frame are gone with it, and no callback runs again.
mergeInto(LibraryManager.library, {
  $orvalisGlut__deps: ['$GL', '$orvalisGL', '$orvalisRecord', '$orvalisState'],
  // What the run calls, by names that survive the toolchain's minifier.
  $orvalisGlut__postset: "Module['orvalisToolkit'] = { 'pressKey': orvalisGlut.pressKey, " +
                         "'middleClick': orvalisGlut.middleClick, 'drag': orvalisGlut.drag, 'end': orvalisGlut.end, " +
                         "'prepare': orvalisGlut.prepare, 'scene': orvalisGlut.scene, " +
                         "'hold': orvalisGlut.hold, 'over': orvalisGlut.over, 'live': orvalisGlut.live, " +
                         "'withGL': orvalisGlut.withGL, " +
                         "'picture': orvalisGlut.picture };",
  $orvalisGlut: {
    width: 300, height: 300, // glutInitWindowSize, GLUT's default until then
    mode: 0,                 // glutInitDisplayMode
    surface: null,           // the page's drawing surface, once the window is made
    canvas: null,            // its canvas, the window
    callbacks: { display: 0, reshape: 0, keyboard: 0, mouse: 0, motion: 0, idle: 0 },
    posted: false,           // a redisplay waits for the next animation frame
    frame: 0,                // the animation frame asked for, or 0
    ended: false,
    started: false,          // the main loop has drawn its first frame
    held: null,              // the drawing the window is held on, or null for the live view
    overlaid: null,          // the drawing made over each of the program's frames, or null
    listening: null,         // aborts every listener of the window
    x: 0, y: 0,              // the pointer's latest position, in window pixels
    buttons: 0,              // the mouse's buttons held, as PointerEvent.buttons bits
    fingers: null,           // pointer id -> its latest position, for touch and pens (a Map)
    finger: null,            // the finger or pen that is the left button, or null
    pressX: 0, pressY: 0,    // where that finger pressed
    pinch: null,             // the two fingers' distance as the pinch began, or null
    pinchStep: 0,            // the log of the program's zoom factor, read as the pinch began
    pinchSteps: 0,           // 'z' minus 'x' given since then

    // Calls one of the program's callbacks, unless the window has ended. A
    // quit key's exit() unwinds by throwing; the run has ended then. Anything
    // else thrown inside the program ends the window and is the run's to say.
    // A key or the mouse brings back the live view first, and the run is
    // told after them, since they may have changed a mode of the program.
    call: function(callback, args) {
      if (orvalisGlut.ended || !callback)
        return;
      var callbacks = orvalisGlut.callbacks;
      var input = callback === callbacks.keyboard || callback === callbacks.mouse || callback === callbacks.motion;
      if (input && orvalisGlut.held) {
        orvalisGlut.live();
        Module['backToLive']();
      }
      try {
        wasmTable.get(callback).apply(null, args);
      } catch (e) {
        if (!(e instanceof ExitStatus)) {
          orvalisGlut.end();
          Module['crashed'](e);
        }
      }
      if (input && !orvalisGlut.ended)
        Module['changed']();
    },

    // The next animation frame, while a redisplay is posted or idle is set.
    schedule: function() {
      if (!orvalisGlut.frame && !orvalisGlut.ended && (orvalisGlut.posted || orvalisGlut.callbacks.idle))
        orvalisGlut.frame = requestAnimationFrame(orvalisGlut.tick);
    },

    // The last frame the program drew, as a value (the record's scene),
    // once the window has drawn one.
    scene: function() {
      return orvalisGlut.started && !orvalisGlut.ended ? orvalisRecord.scene(orvalisGL.viewport)
                                                       : null;
    },
    // Another hand's drawing on the window's context (`body`, given it),
    // with the context's state put back whole after it (the state's owner);
    // a lost context has none to take.
    withGL: function(body) {
      if (!orvalisGlut.started || orvalisGlut.ended)
        return undefined;
      var saved = GLctx.isContextLost() ? null : orvalisState.save(GLctx);
      try {
        return body(GLctx);
      } finally {
        if (saved)
          orvalisState.put(GLctx, saved);
      }
    },
    // The window shows `draw`'s drawing, now and whenever it must be drawn
    // again, and holds the main loop (the program's idle step too) until
    // `live`: its next frame is cancelled, and only a key or the mouse, which
    // bring the live view back, would make the program ask for another.
    hold: function(draw) {
      if (!orvalisGlut.started || orvalisGlut.ended)
        return;
      if (orvalisGlut.frame)
        cancelAnimationFrame(orvalisGlut.frame);
      orvalisGlut.frame = 0;
      orvalisGlut.overlaid = null;
      orvalisGlut.held = draw;
      orvalisGlut.withGL(draw);
    },
    // The window shows `draw`'s drawing made over every frame the program
    // draws (draw(gl) after the program's, before the browser shows it), the
    // main loop running and the program taking keys and the mouse, until
    // `live`. The program draws a frame for it now.
    over: function(draw) {
      if (!orvalisGlut.started || orvalisGlut.ended)
        return;
      orvalisGlut.held = null;
      orvalisGlut.overlaid = draw;
      orvalisGlut.posted = true;
      orvalisGlut.schedule();
    },
    live: function() {
      if (!orvalisGlut.held && !orvalisGlut.overlaid)
        return;
      orvalisGlut.held = null;
      orvalisGlut.overlaid = null;
      orvalisGlut.posted = true;
      orvalisGlut.schedule();
    },
    // What the window shows, as a PNG at the drawing buffer's size: drawn
    // again and read in the same task, before the browser lets the buffer go.
    picture: function(done) {
      if (!orvalisGlut.started || orvalisGlut.ended)
        return false;
      orvalisGlut.redraw();
      orvalisGlut.canvas.toBlob(done, 'image/png');
      return true;
    },
    redraw: function() {
      if (orvalisGlut.held)
        orvalisGlut.withGL(orvalisGlut.held);
      else
        orvalisGlut.call(orvalisGlut.callbacks.display, []);
    },
    // One frame, as a native window with vertical sync runs it: idle once,
    // then the display if one was posted.
    tick: function() {
      orvalisGlut.frame = 0;
      orvalisGlut.call(orvalisGlut.callbacks.idle, []);
      if (orvalisGlut.posted) {
        orvalisGlut.posted = false;
        orvalisGlut.call(orvalisGlut.callbacks.display, []);
      }
      orvalisGlut.schedule();
    },

    // The surface's context, made as the page started: the GL 1.1 calls'
    // shaders compile on it while the program is on its way.
    prepare: function() {
      var context = Module['surface']['context'];
      if (context && !context.isContextLost())
        orvalisGL.prepare(context);
    },

    // The drawing buffer's side, as the surface keeps it: the program still
    // has its window's size, and the GL calls map its viewport. A buffer the
    // resize cleared is drawn again at once, as a native window's exposed
    // part is.
    fit: function(side, cleared) {
      orvalisGL.scale = side / orvalisGlut.width;
      orvalisGL.applyViewport();
      if (cleared && orvalisGlut.started)
        orvalisGlut.redraw();
    },

    end: function() {
      if (orvalisGlut.surface && !orvalisGlut.ended)
        orvalisGlut.surface['onResize'](null);
      orvalisGlut.ended = true;
      if (orvalisGlut.listening)
        orvalisGlut.listening.abort();
      if (orvalisGlut.frame)
        cancelAnimationFrame(orvalisGlut.frame);
      orvalisGlut.frame = 0;
    },

    // The event's position in window pixels: the canvas's box spans the window.
    place: function(event) {
      var box = orvalisGlut.canvas.getBoundingClientRect();
      orvalisGlut.x = Math.floor((event.clientX - box.left) * orvalisGlut.width / box.width);
      orvalisGlut.y = Math.floor((event.clientY - box.top) * orvalisGlut.height / box.height);
    },

    button: function(button, down) {
      orvalisGlut.call(orvalisGlut.callbacks.mouse, [button, down ? 0 /* GLUT_DOWN */ : 1 /* GLUT_UP */, orvalisGlut.x, orvalisGlut.y]);
    },
    motion: function() {
      orvalisGlut.call(orvalisGlut.callbacks.motion, [orvalisGlut.x, orvalisGlut.y]);
    },
    // What the toolkit gives for a key's character code.
    key: function(code) {
      orvalisGlut.call(orvalisGlut.callbacks.keyboard, [code, orvalisGlut.x, orvalisGlut.y]);
    },
    // The page's buttons: a key's character, and a middle click.
    pressKey: function(character) {
      orvalisGlut.key(character.charCodeAt(0));
    },
    middleClick: function() {
      orvalisGlut.button(1 /* GLUT_MIDDLE_BUTTON */, true);
      orvalisGlut.button(1, false);
    },
    // A left-button drag of (dx, dy) window pixels from the window's middle,
    // as the arrow keys make one; none while a button or a finger is down.
    drag: function(dx, dy) {
      if (orvalisGlut.buttons != 0 || orvalisGlut.finger !== null)
        return;
      orvalisGlut.x = orvalisGlut.width >> 1;
      orvalisGlut.y = orvalisGlut.height >> 1;
      orvalisGlut.button(0, true);
      orvalisGlut.x += dx;
      orvalisGlut.y += dy;
      orvalisGlut.motion();
      orvalisGlut.button(0, false);
    },

    // The mouse's buttons that changed since the last event, each a press or
    // a release: PointerEvent.buttons has the left in bit 0, the right in
    // bit 1 and the middle in bit 2; GLUT numbers them 0, 2 and 1.
    mouseButtons: function(event) {
      var bits = [[1, 0 /* GLUT_LEFT_BUTTON */], [4, 1 /* GLUT_MIDDLE_BUTTON */], [2, 2 /* GLUT_RIGHT_BUTTON */]];
      var held = orvalisGlut.buttons, now = event.buttons;
      orvalisGlut.buttons = now & 7;
      bits.forEach(function(bit) {
        if ((held & bit[0]) != (now & bit[0]))
          orvalisGlut.button(bit[1], (now & bit[0]) != 0);
      });
    },

    // A finger's distance to the other one's.
    spread: function() {
      var points = Array.from(orvalisGlut.fingers.values());
      return Math.hypot(points[0].x - points[1].x, points[0].y - points[1].y);
    },
    pinchTo: function() {
      var ratio = Math.log(orvalisGlut.spread() / orvalisGlut.pinch) / orvalisGlut.pinchStep;
      // A hair's width keeps a distance of exactly one step from rounding down.
      var steps = Math.trunc(ratio + Math.sign(ratio) * 1e-9);
      for (; orvalisGlut.pinchSteps < steps; ++orvalisGlut.pinchSteps)
        orvalisGlut.pressKey('z');
      for (; orvalisGlut.pinchSteps > steps; --orvalisGlut.pinchSteps)
        orvalisGlut.pressKey('x');
    },

    down: function(event) {
      orvalisGlut.surface['focus']();
      // A drag that leaves the window still ends in it.
      orvalisGlut.surface['capture'](event.pointerId);
      orvalisGlut.place(event);
      if (event.pointerType == 'mouse') {
        orvalisGlut.mouseButtons(event);
        return;
      }
      orvalisGlut.fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (orvalisGlut.fingers.size == 1 && orvalisGlut.pinch === null) {
        orvalisGlut.finger = event.pointerId;
        orvalisGlut.pressX = orvalisGlut.x;
        orvalisGlut.pressY = orvalisGlut.y;
        orvalisGlut.button(0, true);
      } else if (orvalisGlut.fingers.size == 2) {
        // The left button goes back to where it pressed and comes up there,
        // so a pinch leaves the turn as it was, however its fingers land.
        if (orvalisGlut.finger !== null) {
          orvalisGlut.x = orvalisGlut.pressX;
          orvalisGlut.y = orvalisGlut.pressY;
          orvalisGlut.motion();
          orvalisGlut.button(0, false);
          orvalisGlut.finger = null;
        }
        orvalisGlut.pinch = orvalisGlut.spread();
        orvalisGlut.pinchStep = Math.log(Module['_orvalis_zoom_factor']());
        orvalisGlut.pinchSteps = 0;
      }
    },
    move: function(event) {
      if (event.pointerType == 'mouse') {
        var x = orvalisGlut.x, y = orvalisGlut.y;
        orvalisGlut.place(event);
        if (event.buttons != orvalisGlut.buttons)
          orvalisGlut.mouseButtons(event);
        else if (orvalisGlut.buttons != 0 && (x != orvalisGlut.x || y != orvalisGlut.y))
          orvalisGlut.motion();
        return;
      }
      if (!orvalisGlut.fingers.has(event.pointerId))
        return;
      orvalisGlut.fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (event.pointerId === orvalisGlut.finger) {
        orvalisGlut.place(event);
        orvalisGlut.motion();
      } else if (orvalisGlut.pinch !== null && orvalisGlut.fingers.size == 2) {
        orvalisGlut.pinchTo();
      }
    },
    up: function(event) {
      if (event.pointerType == 'mouse') {
        orvalisGlut.place(event);
        orvalisGlut.mouseButtons(event);
        return;
      }
      orvalisGlut.fingers.delete(event.pointerId);
      if (event.pointerId === orvalisGlut.finger) {
        orvalisGlut.finger = null;
        orvalisGlut.button(0, false);
      }
      if (orvalisGlut.fingers.size == 0)
        orvalisGlut.pinch = null;
    },

    // Tables looked up by the browser's key names are written inside the
    // functions, where the toolchain's minifier keeps their quoted names.
    // Tab is no character here, nor in the table below: it stays the
    // browser's, to move the focus on.
    keyDown: function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey)
        return;
      // A left-button drag of 25 pixels for each arrow key, 5 degrees of turn.
      var arrows = { 'ArrowLeft': [-25, 0], 'ArrowRight': [25, 0], 'ArrowUp': [0, -25], 'ArrowDown': [0, 25] };
      var arrow = arrows[event.key];
      if (arrow) {
        event.preventDefault();
        orvalisGlut.drag(arrow[0], arrow[1]);
        return;
      }
      var named = { 'Escape': 27, 'Enter': 13, 'Backspace': 8, 'Delete': 127 };
      var code = event.key.length == 1 ? event.key.charCodeAt(0) : named[event.key];
      if (code === undefined || code > 255)
        return;
      event.preventDefault();
      orvalisGlut.key(code);
    },

    listen: function(canvas) {
      orvalisGlut.fingers = new Map();
      orvalisGlut.listening = new AbortController();
      var options = { 'signal': orvalisGlut.listening.signal, 'passive': false };
      var on = function(type, handler) {
        canvas.addEventListener(type, handler, options);
      };
      var prevent = function(event) { event.preventDefault(); };
      on('pointerdown', orvalisGlut.down);
      on('pointermove', orvalisGlut.move);
      on('pointerup', orvalisGlut.up);
      on('pointercancel', orvalisGlut.up);
      on('keydown', orvalisGlut.keyDown);
      // No menu, text selection or scrolling by the middle button from the
      // window's presses, the right button being the program's; and no
      // scroll, zoom, fling or mouse events of the browser's own from a touch,
      // in the engines whose touch-action does not stop them all.
      on('contextmenu', prevent);
      on('mousedown', prevent);
      on('touchstart', prevent);
      on('touchmove', prevent);
    },
  },

  // An entry here takes the place of the toolchain's of the same name, but
  // keeps the keys it does not set: each says whom it needs.
  glutInit__deps: [],
  glutInit: function(argc, argv) {},

  glutInitDisplayMode__deps: ['$orvalisGlut'],
  glutInitDisplayMode: function(mode) {
    orvalisGlut.mode = mode;
  },

  glutInitWindowSize__deps: ['$orvalisGlut'],
  glutInitWindowSize: function(width, height) {
    orvalisGlut.width = width;
    orvalisGlut.height = height;
  },

  // The window is the canvas of the page's drawing surface, whose context
  // the surface made with the attributes of the display mode the page was
  // built for; a canvas keeps its first context, so a program that asks for
  // another mode is told on the console. Without WebGL the run is told, and
  // main stops by unwinding, before anything is drawn.
  glutCreateWindow__deps: ['$orvalisGlut', '$GL', '$orvalisGL'],
  // Names the browser reads are quoted, for the toolchain's minifier.
  glutCreateWindow: function(title) {
    var surface = Module['surface'];
    if (orvalisGlut.mode != surface['displayMode'])
      console.warn('The viewer asks for display mode ' + orvalisGlut.mode + ', but the page was built for mode ' +
                   surface['displayMode'] + ' and makes its drawing surface for that one.');
    var context = surface['context'];
    if (!context) {
      Module['noWebGL']();
      throw 'unwind';
    }
    // Lost, and the page not yet told (the surface is, as the browser's
    // event comes): nothing is made on it. The page starts a fresh run once
    // it is given back.
    if (context.isContextLost()) {
      orvalisGlut.end();
      throw 'unwind';
    }
    var asked = surface['attributes'];
    var made = context.getContextAttributes();
    for (var key in asked) {
      if (made[key] != asked[key])
        console.warn('The viewer asks for a window with ' + key + ' ' + asked[key] + ', but its canvas has ' +
                     'one with ' + key + ' ' + made[key] + '.');
    }
    var attributes = Object.assign({}, asked);
    attributes.majorVersion = 1;
    GL.makeContextCurrent(GL.registerContext(context, attributes));
    orvalisGlut.surface = surface;
    orvalisGlut.canvas = surface['canvas'];
    surface['onResize'](orvalisGlut.fit);
    orvalisGlut.listen(orvalisGlut.canvas);
    // Where the run's canvas had no context before, the shaders start compiling now.
    orvalisGL.prepare(context);
    return 1;
  },

  glutDisplayFunc__deps: ['$orvalisGlut'],
  glutDisplayFunc: function(func) { orvalisGlut.callbacks.display = func; },
  glutReshapeFunc__deps: ['$orvalisGlut'],
  glutReshapeFunc: function(func) { orvalisGlut.callbacks.reshape = func; },
  glutKeyboardFunc__deps: ['$orvalisGlut'],
  glutKeyboardFunc: function(func) { orvalisGlut.callbacks.keyboard = func; },
  glutMouseFunc__deps: ['$orvalisGlut'],
  glutMouseFunc: function(func) { orvalisGlut.callbacks.mouse = func; },
  glutMotionFunc__deps: ['$orvalisGlut'],
  glutMotionFunc: function(func) { orvalisGlut.callbacks.motion = func; },

  glutIdleFunc__deps: ['$orvalisGlut'],
  glutIdleFunc: function(func) {
    orvalisGlut.callbacks.idle = func;
    orvalisGlut.schedule();
  },

  glutPostRedisplay__deps: ['$orvalisGlut'],
  glutPostRedisplay: function() {
    orvalisGlut.posted = true;
    orvalisGlut.schedule();
  },

  // The browser shows the drawing buffer once the task that drew it ends;
  // the frame is the record's last, and another hand's drawing over it, in
  // its place, where there is one.
  glutSwapBuffers__deps: ['$orvalisRecord', '$orvalisGlut'],
  glutSwapBuffers: function() {
    orvalisRecord.end();
    // Not on a lost context: the hand's drawing has nothing to draw on, and
    // the page, told of the loss, takes it away.
    if (orvalisGlut.overlaid && !GLctx.isContextLost())
      orvalisGlut.withGL(orvalisGlut.overlaid);
  },

  // Reshape, then the first frame at once, as a native window is first
  // shown; then frames as they are posted. main never returns from here: it
  // unwinds, and the module lives on for the callbacks.
  glutMainLoop__deps: ['$orvalisGlut'],
  glutMainLoop: function() {
    orvalisGlut.call(orvalisGlut.callbacks.reshape, [orvalisGlut.width, orvalisGlut.height]);
    orvalisGlut.posted = false;
    orvalisGlut.started = true;
    orvalisGlut.call(orvalisGlut.callbacks.display, []);
    // The browser shows it as this task ends: the page's loading note can go,
    // and the program's modes are there to read.
    if (!orvalisGlut.ended) {
      Module['firstFrame']();
      Module['changed']();
    }
    orvalisGlut.schedule();
    throw 'unwind';
  },
});
