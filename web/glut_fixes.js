// What the toolchain's GLUT needs to run the viewer as its native toolkit
// does. Linked with --js-library; nothing here changes what the viewer does.
// Each entry names the toolchain's library file (under emscripten/src/) and
// the function it replaces or wraps. Made and tested for the toolchain version
// that web/CMakeLists.txt names; the browser tests tell whether they still
// hold on another.
mergeInto(LibraryManager.library, {
  // Replaces GLUT.onMousemove of library_glut.js, which hands the program the
  // pointer position of the event before, so a drag's last step never
  // arrived. This one gives the position the pointer moved to, as the native
  // toolkit does.
  $orvalisMotion__deps: ['$GLUT', '$Browser'],
  $orvalisMotion: function(event) {
    var lastX = Browser.mouseX, lastY = Browser.mouseY;
    Browser.calculateMouseEvent(event);
    var x = Browser.mouseX, y = Browser.mouseY;
    if (x == lastX && y == lastY) return;
    if (GLUT.buttons == 0 && event.target == Module['canvas'] && GLUT.passiveMotionFunc) {
      event.preventDefault();
      GLUT.saveModifiers(event);
      {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(x, y);
    } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
      event.preventDefault();
      GLUT.saveModifiers(event);
      {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(x, y);
    }
  },

  // Wraps GLUT's event handlers of library_glut.js. exit() unwinds by
  // throwing; a quit key calls it inside GLUT's event handler, where the
  // throw would reach the page as an uncaught error. Once
  // the program has ended, its handlers and its spin do nothing more.
  $orvalisEndsQuietly__deps: ['$GLUT', '$orvalisMotion'],
  $orvalisEndsQuietly__postset: [
    'GLUT.onMousemove = orvalisMotion;',
    'var orvalisEnded = false;',
    '["onKeydown", "onKeyup", "onMousemove", "onMouseButtonDown", "onMouseButtonUp", "onMouseWheel"]',
    '  .forEach(function(name) {',
    '    var handler = GLUT[name];',
    '    GLUT[name] = function(event) {',
    '      if (orvalisEnded) return;',
    '      try { handler(event); } catch (e) {',
    '        if (!(e instanceof ExitStatus)) throw e;',
    '        orvalisEnded = true;',
    '        GLUT.idleFunc = 0;',
    '      }',
    '    };',
    '  });',
  ].join('\n'),
  $orvalisEndsQuietly: {},
  glutInit__deps: ['$orvalisEndsQuietly', '$GLUT'],

  // Replaces glutCreateWindow of library_glut.js, which goes on without a
  // context where the browser has no WebGL, so the program's first GL call
  // would throw. Here the page is told, and main stops as the toolchain's
  // main loop does, by unwinding, before anything is drawn.
  glutCreateWindow__deps: ['$GLUT', '$Browser', '$orvalisGL'],
  glutCreateWindow: function(name) {
    var asked = {
      antialias: (GLUT.initDisplayMode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /* GLUT_STENCIL */) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /* GLUT_ALPHA */) != 0,
    };
    Module.ctx = Browser.createContext(Module['canvas'], true, true, asked);
    if (!Module.ctx) {
      if (Module['noWebGL']) Module['noWebGL']();
      throw 'unwind';
    }
    // The frame made the context before the program's script had loaded,
    // from the display mode the page was built with; a canvas keeps its
    // first context whatever is asked later.
    var made = Module.ctx.getContextAttributes();
    for (var key in asked) {
      if (made[key] != asked[key])
        console.warn('The viewer asks for a window with ' + key + ' ' + asked[key] + ', but its frame made ' +
                     'one with ' + key + ' ' + made[key] + '; the page was built from another display mode.');
    }
    // The GL 1.1 calls' shaders start compiling now, beside the program's start-up.
    orvalisGL.prepare();
    return 1;
  },
});
