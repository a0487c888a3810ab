// What the web build's GL emulation and GLUT need to run the viewer as its
// native toolkit does. Linked with --js-library; nothing here changes what the
// viewer does.
mergeInto(LibraryManager.library, {
  // The emulation's own gluLookAt takes the current matrix for the eye and
  // leaves the matrix as it was. GLU multiplies the current matrix by the
  // look-at matrix; so does this one.
  gluLookAt__deps: ['$GLImmediate'],
  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    var current = GLImmediate.currentMatrix;
    GLImmediate.matricesModified = true;
    GLImmediate.matrixVersion[current] = (GLImmediate.matrixVersion[current] + 1) | 0;
    var mat4 = GLImmediate.matrixLib.mat4;
    mat4.multiply(GLImmediate.matrix[current], mat4.lookAt([ex, ey, ez], [cx, cy, cz], [ux, uy, uz]));
  },

  // A texture object that never received an image draws as if texturing were
  // off in GL 1.1, in the current colour, which the viewer leaves white; in
  // WebGL it would sample black. So a texture is first made one opaque white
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

  // The emulation takes the texture environment mode only as an integer; the
  // loader passes it as a float, as GL allows. Without this the mode would
  // stay the default and each call would print a warning.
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
  glTexEnvf__deps: ['$orvalisTexEnvMode'],
  glTexEnvf: function() {},

  // The toolkit's motion handler hands the program the pointer position of
  // the event before, so a drag's last step never arrived. This one gives the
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

  // exit() unwinds by throwing; a quit key calls it inside GLUT's event
  // handler, where the throw would reach the page as an uncaught error. Once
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
});
