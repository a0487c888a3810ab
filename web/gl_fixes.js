// What the web build's GL emulation and GLUT need to run the viewer as its
// native toolkit does. Linked with --js-library; nothing here changes what the
// viewer does. Each entry names the toolchain's library file (under
// emscripten/src/) and the function it replaces or wraps. Made and tested for
// the toolchain version that web/CMakeLists.txt names; the browser tests tell
// whether they still hold on another.
mergeInto(LibraryManager.library, {
  // Replaces gluLookAt of library_glemu.js. That one takes the current matrix
  // for the eye and leaves the matrix as it was. GLU multiplies the current
  // matrix by the look-at matrix; so does this one.
  gluLookAt__deps: ['$GLImmediate'],
  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    var current = GLImmediate.currentMatrix;
    GLImmediate.matricesModified = true;
    GLImmediate.matrixVersion[current] = (GLImmediate.matrixVersion[current] + 1) | 0;
    var mat4 = GLImmediate.matrixLib.mat4;
    mat4.multiply(GLImmediate.matrix[current], mat4.lookAt([ex, ey, ez], [cx, cy, cz], [ux, uy, uz]));
  },

  // Replaces glBindTexture of library_webgl.js. A texture object that never
  // received an image draws as if texturing were off in GL 1.1, in the
  // current colour, which the viewer leaves white; in WebGL it would sample
  // black. So a texture is first made one opaque white
  // texel, the first time it is bound; an image uploaded to it replaces that.
  $orvalisBoundOnce: {},
  glBindTexture__deps: ['$GL', '$orvalisBoundOnce'],
  glBindTexture: function(target, texture) {
    GLctx.bindTexture(target, GL.textures[texture]);
    if (texture != 0 && !orvalisBoundOnce[texture]) {
      orvalisBoundOnce[texture] = true;
      GLctx.texImage2D(target, 0, 0x1908 /* GL_RGBA */, 1, 1, 0, 0x1908, 0x1401 /* GL_UNSIGNED_BYTE */,
                       new Uint8Array([255, 255, 255, 255]));
    }
  },

  // Wraps GLImmediate.TexEnvJIT.hook_texEnvf of library_glemu.js, which takes
  // the texture environment mode only as an integer; the loader passes it as a
  // float, as GL allows. Without this the mode would stay the default and each
  // call would print a warning.
  $orvalisTexEnvMode__deps: ['$GLImmediate'],
  $orvalisTexEnvMode__postset: [
    'var orvalisTexEnvf = GLImmediate.TexEnvJIT.hook_texEnvf;',
    'GLImmediate.TexEnvJIT.hook_texEnvf = function(target, pname, param) {',
    '  if (pname == 0x2200 /* GL_TEXTURE_ENV_MODE */)',
    '    return GLImmediate.TexEnvJIT.hook_texEnvi(target, pname, param | 0);',
    '  return orvalisTexEnvf(target, pname, param);',
    '};',
  ].join('\n'),
  $orvalisTexEnvMode: {},
  // A placeholder: the emulation's set-up replaces glTexEnvf with its own
  // (calling the hook above); naming it here only pulls that set-up in.
  glTexEnvf__deps: ['$orvalisTexEnvMode'],
  glTexEnvf: function() {},

  // Replaces GLUT.onMousemove of library_glut.js, which hands the program the
  // pointer position of the event before, so a drag's last step never arrived. This one gives the
  // position the pointer moved to, as the native toolkit does.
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
  glutCreateWindow__deps: ['$GLUT', '$Browser'],
  glutCreateWindow: function(name) {
    Module.ctx = Browser.createContext(Module['canvas'], true, true, {
      antialias: (GLUT.initDisplayMode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /* GLUT_STENCIL */) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /* GLUT_ALPHA */) != 0,
    });
    if (!Module.ctx) {
      if (Module['noWebGL']) Module['noWebGL']();
      throw 'unwind';
    }
    return 1;
  },
});
