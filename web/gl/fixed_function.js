// The GL 1.1 layer: the GL 1.1 and GLU calls of the viewer that WebGL does
// not have, drawn with WebGL: immediate-mode primitives, the projection and
// modelview matrices, GL_TEXTURE_2D and the texture environment. The calls
// WebGL has as they are stay the toolchain's, from library_webgl.js, but for
// those whose state decides what a drawing leaves (glBlendFunc and
// glClearColor among them). Each drawing, with those modes, is handed to the frame's
// record (record.js). Linked with --js-library. Only what the viewer calls is
// here, and only what it calls is linked: a GL 1.1 call it starts to make
// that is not here fails the link.
//
// The viewer never sets a colour, so the current colour is GL's initial one,
// opaque white. With it GL_REPLACE and GL_MODULATE give the same fragment:
// the texture's colour where its format has colour, else white, and its alpha
// where its format has alpha, else opaque.
mergeInto(LibraryManager.library, {
  $orvalisGL__deps: ['$GL', '$orvalisRecord', '$orvalisDrawing'],
  $orvalisGL: {
    projection: false,      // glMatrixMode(GL_PROJECTION) is current
    modelview: null,        // column-major, as GL keeps them
    projectionMatrix: null,
    changed: true,          // either matrix changed since the shader last had their product
    texturing: false,       // glEnable(GL_TEXTURE_2D)
    bound: 0,               // the texture bound to GL_TEXTURE_2D
    textures: {},           // texture name -> { format, minFilter }
    primitive: -1,          // the mode of the open glBegin, or -1
    s: 0, t: 0,             // the current texture coordinates
    vertices: null,         // x, y, z, s, t of each vertex since glBegin
    count: 0,
    // The program is made as early as there is a context (prepare), the
    // rest with the first drawing, in the context GLUT made current.
    prepared: null, program: null, matrixAt: null, kindAt: null, buffer: null, quadIndices: null, indices: { quads: 0 },
    white: null,
    product: null,          // the matrices' product the drawing uses, made again when they change
    eye: null,              // the modelview as it was then, for the record
    uploaded: null,         // the product the shader has

    // The capabilities and modes that decide what a drawing leaves, as the
    // program set them: GL_BLEND, GL_DEPTH_TEST and GL_CULL_FACE by cap,
    // glCullFace, glFrontFace. A snapshot goes with each recorded drawing.
    caps: {},
    cullFace: 0x0405,       // GL_BACK
    frontFace: 0x0901,      // GL_CCW
    snapshot: null,         // the modes as they are, until they change
    // The clear colour and the blend factors (colour's source and
    // destination, then alpha's), as the program set them, for the record.
    clearColour: [0, 0, 0, 0],
    blend: [1, 0, 1, 0],    // GL_ONE, GL_ZERO

    // The current matrix, which the caller is about to change.
    current: function() {
      orvalisGL.changed = true;
      if (!orvalisGL.modelview) {
        orvalisGL.modelview = orvalisGL.identity();
        orvalisGL.projectionMatrix = orvalisGL.identity();
      }
      return orvalisGL.projection ? orvalisGL.projectionMatrix : orvalisGL.modelview;
    },
    identity: function() {
      return new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
    },
    // a = a * b, both column-major: what every GL matrix call does to the current matrix.
    multiplyInto: function(a, b) {
      var r = new Float32Array(16);
      for (var col = 0; col < 4; ++col)
        for (var row = 0; row < 4; ++row)
          r[col * 4 + row] = a[row] * b[col * 4] + a[4 + row] * b[col * 4 + 1] +
                             a[8 + row] * b[col * 4 + 2] + a[12 + row] * b[col * 4 + 3];
      a.set(r);
    },
    // The current matrix times the matrix whose columns are given.
    apply: function(columns) {
      orvalisGL.multiplyInto(orvalisGL.current(), columns);
    },

    viewport: null,         // the program's glViewport, in window pixels
    scale: 1,               // drawing-buffer pixels per window pixel
    applyViewport: function() {
      var v = orvalisGL.viewport, k = orvalisGL.scale;
      if (v)
        GLctx.viewport(Math.round(v[0] * k), Math.round(v[1] * k), Math.round(v[2] * k), Math.round(v[3] * k));
    },

    texture: function(name) {
      // GL's initial minifying filter needs mipmaps, which a texture without them lacks.
      return orvalisGL.textures[name] || (orvalisGL.textures[name] = {
        format: 0, minFilter: 0x2702 /* GL_NEAREST_MIPMAP_LINEAR */ });
    },

    // The shaders (the drawing's, gl/drawing.js) are compiled and linked on
    // the window's context as soon as there is one, before the program
    // starts, and their uniforms looked up at once: that waits for the link
    // alone, where at the first drawing it would wait for the six uploads
    // queued before it too. Once for each context.
    prepare: function(gl) {
      if (orvalisGL.prepared === gl)
        return;
      orvalisGL.prepared = gl;
      var textured = orvalisDrawing.textured(gl);
      orvalisGL.program = textured.program;
      orvalisGL.matrixAt = textured.matrix;
      orvalisGL.kindAt = textured.kind;
    },

    setup: function() {
      var gl = GLctx;
      gl.useProgram(orvalisGL.program);
      orvalisGL.buffer = gl.createBuffer();
      gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, orvalisGL.buffer);
      orvalisDrawing.layout(gl);
      orvalisGL.quadIndices = gl.createBuffer();
      gl.bindBuffer(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, orvalisGL.quadIndices);
      orvalisGL.white = orvalisDrawing.white(gl);
      gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, GL.textures[orvalisGL.bound]);
    },

    // The primitive since glBegin, drawn and handed to the record.
    draw: function() {
      if (!orvalisGL.buffer)
        orvalisGL.setup();
      // The matrices change between frames, not between the faces of one.
      if (orvalisGL.changed) {
        orvalisGL.current();
        orvalisGL.product = new Float32Array(orvalisGL.projectionMatrix);
        orvalisGL.multiplyInto(orvalisGL.product, orvalisGL.modelview);
        orvalisGL.eye = new Float32Array(orvalisGL.modelview);
        orvalisGL.changed = false;
      }
      var texture = orvalisGL.textures[orvalisGL.bound];
      var complete = orvalisGL.texturing && texture && texture.format != 0 &&
                     (texture.minFilter == 0x2600 /* GL_NEAREST */ || texture.minFilter == 0x2601 /* GL_LINEAR */);
      var format = complete ? texture.format : 0;
      var drawing = {
        matrix: orvalisGL.product,
        eye: orvalisGL.eye,
        colour: format == 0x1906 /* GL_ALPHA */ ? 0 : 1,
        alpha: format == 0x1906 || format == 0x190A /* GL_LUMINANCE_ALPHA */ || format == 0x1908 /* GL_RGBA */ ? 1 : 0,
        // The texture's name, 0 for none: GL 1.1 then draws in white.
        texture: complete ? orvalisGL.bound : 0,
        // The texture bound, complete or not, for the drawing's description.
        bound: orvalisGL.texturing ? orvalisGL.bound : 0,
        mode: orvalisGL.primitive,
        count: orvalisGL.count,
        vertices: orvalisGL.vertices.subarray(0, orvalisGL.count * 5),
        modes: orvalisGL.modes(),
        blend: orvalisGL.blend,
      };
      orvalisRecord.add(drawing);
      orvalisGL.issue(drawing);
    },
    // One drawing, in the modes now set.
    issue: function(drawing) {
      var gl = GLctx;
      if (drawing.matrix !== orvalisGL.uploaded) {
        gl.uniformMatrix4fv(orvalisGL.matrixAt, false, drawing.matrix);
        orvalisGL.uploaded = drawing.matrix;
      }
      gl.uniform2f(orvalisGL.kindAt, drawing.colour, drawing.alpha);
      // Where texturing is off, or the bound texture is not complete, GL 1.1
      // draws in the current colour: white.
      var rebind = drawing.texture == 0 || drawing.texture != orvalisGL.bound;
      if (rebind)
        gl.bindTexture(0x0DE1, drawing.texture ? GL.textures[drawing.texture] : orvalisGL.white);
      orvalisDrawing.vertices(gl, orvalisGL.indices, drawing);
      if (rebind)
        gl.bindTexture(0x0DE1, GL.textures[orvalisGL.bound]);
    },
    // The modes that decide what a drawing leaves, as they are now.
    modes: function() {
      if (!orvalisGL.snapshot) {
        var caps = orvalisGL.caps;
        orvalisGL.snapshot = { blend: !!caps[0x0BE2 /* GL_BLEND */], depth: !!caps[0x0B71 /* GL_DEPTH_TEST */],
                               cull: !!caps[0x0B44 /* GL_CULL_FACE */], cullFace: orvalisGL.cullFace,
                               frontFace: orvalisGL.frontFace };
      }
      return orvalisGL.snapshot;
    },
    // glEnable and glDisable. GL_TEXTURE_2D is no WebGL capability: it is
    // the emulation's to keep. The others are noted for the recorded frame.
    capability: function(cap, on) {
      if (cap == 0x0DE1 /* GL_TEXTURE_2D */) {
        orvalisGL.texturing = on;
        return;
      }
      orvalisGL.webglCapability(cap, on);
      orvalisGL.caps[cap] = on;
      orvalisGL.snapshot = null;
    },
    webglCapability: function(cap, on) {
      if (on)
        GLctx.enable(cap);
      else
        GLctx.disable(cap);
    },
    // The modes a drawing was drawn in, or the program's again.
    setModes: function(modes) {
      orvalisGL.webglCapability(0x0BE2, modes.blend);
      orvalisGL.webglCapability(0x0B71, modes.depth);
      orvalisGL.webglCapability(0x0B44, modes.cull);
      GLctx.cullFace(modes.cullFace);
      GLctx.frontFace(modes.frontFace);
    },
  },

  // The program's viewport is in its window's pixels; the drawing buffer
  // has `scale` of them to each (the toolkit sets it from the canvas's
  // displayed size in device pixels).
  glViewport__deps: ['$orvalisGL'],
  glViewport: function(x, y, width, height) {
    orvalisGL.viewport = [x, y, width, height];
    orvalisGL.applyViewport();
  },

  glMatrixMode__deps: ['$orvalisGL'],
  glMatrixMode: function(mode) {
    if (mode == 0x1700 /* GL_MODELVIEW */ || mode == 0x1701 /* GL_PROJECTION */)
      orvalisGL.projection = mode == 0x1701;
  },

  glLoadIdentity__deps: ['$orvalisGL'],
  glLoadIdentity: function() {
    orvalisGL.current().set(orvalisGL.identity());
  },

  glRotatef__deps: ['$orvalisGL'],
  glRotatef: function(angle, x, y, z) {
    var length = Math.hypot(x, y, z);
    if (length == 0)
      return;
    x /= length; y /= length; z /= length;
    var radians = angle * Math.PI / 180, c = Math.cos(radians), s = Math.sin(radians), k = 1 - c;
    orvalisGL.apply([x * x * k + c, y * x * k + z * s, x * z * k - y * s, 0,
                     x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0,
                     x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0,
                     0, 0, 0, 1]);
  },

  glScalef__deps: ['$orvalisGL'],
  glScalef: function(x, y, z) {
    orvalisGL.apply([x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1]);
  },

  glOrtho__deps: ['$orvalisGL'],
  glOrtho: function(left, right, bottom, top, near, far) {
    // GL leaves the matrix as it was for an empty box.
    if (left == right || bottom == top || near == far)
      return;
    orvalisGL.apply([2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, -2 / (far - near), 0,
                     -(right + left) / (right - left), -(top + bottom) / (top - bottom), -(far + near) / (far - near), 1]);
  },

  gluPerspective__deps: ['$orvalisGL'],
  gluPerspective: function(fovy, aspect, near, far) {
    var half = fovy * Math.PI / 360;
    // As GLU does, nothing for a view with no depth, shape or angle.
    if (far == near || aspect == 0 || Math.sin(half) == 0)
      return;
    var f = Math.cos(half) / Math.sin(half);
    orvalisGL.apply([f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                     0, 0, 2 * far * near / (near - far), 0]);
  },

  // The current matrix times the view from the eye towards the centre, up
  // being the given direction, as GLU defines it.
  gluLookAt__deps: ['$orvalisGL'],
  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    var unit = function(v) {
      var length = Math.hypot(v[0], v[1], v[2]);
      return length == 0 ? v : [v[0] / length, v[1] / length, v[2] / length];
    };
    var cross = function(a, b) {
      return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    };
    var f = unit([cx - ex, cy - ey, cz - ez]);
    var s = unit(cross(f, [ux, uy, uz]));
    var u = cross(s, f);
    orvalisGL.apply([s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1]);
    orvalisGL.apply([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -ex, -ey, -ez, 1]);
  },

  glEnable__deps: ['$orvalisGL'],
  glEnable: function(cap) {
    orvalisGL.capability(cap, true);
  },
  glDisable__deps: ['$orvalisGL'],
  glDisable: function(cap) {
    orvalisGL.capability(cap, false);
  },
  glCullFace__deps: ['$orvalisGL'],
  glCullFace: function(mode) {
    GLctx.cullFace(mode);
    orvalisGL.cullFace = mode;
    orvalisGL.snapshot = null;
  },
  glFrontFace__deps: ['$orvalisGL'],
  glFrontFace: function(mode) {
    GLctx.frontFace(mode);
    orvalisGL.frontFace = mode;
    orvalisGL.snapshot = null;
  },
  glClearColor__deps: ['$orvalisGL'],
  glClearColor: function(red, green, blue, alpha) {
    GLctx.clearColor(red, green, blue, alpha);
    orvalisGL.clearColour = [red, green, blue, alpha];
  },
  glBlendFunc__deps: ['$orvalisGL'],
  glBlendFunc: function(source, destination) {
    GLctx.blendFunc(source, destination);
    orvalisGL.blend = [source, destination, source, destination];
  },
  // Clearing the colour begins a frame of the record, in the colour it
  // clears to.
  glClear__deps: ['$orvalisGL', '$orvalisRecord'],
  glClear: function(mask) {
    GLctx.clear(mask);
    if (mask & 0x4000 /* GL_COLOR_BUFFER_BIT */)
      orvalisRecord.begin(mask, orvalisGL.clearColour, orvalisGL.blend);
  },

  glBindTexture__deps: ['$GL', '$orvalisGL'],
  glBindTexture: function(target, texture) {
    GLctx.bindTexture(target, GL.textures[texture]);
    if (target == 0x0DE1)
      orvalisGL.bound = texture;
  },

  // GL_TEXTURE_MIN_FILTER is noted, for whether a texture is complete.
  glTexParameteri__deps: ['$orvalisGL'],
  glTexParameteri: function(target, pname, param) {
    GLctx.texParameteri(target, pname, param);
    if (target == 0x0DE1 && pname == 0x2801 /* GL_TEXTURE_MIN_FILTER */ && orvalisGL.bound != 0)
      orvalisGL.texture(orvalisGL.bound).minFilter = param;
  },

  // The format of the base level is noted: it decides what the texture
  // gives the fragment.
  glTexImage2D__deps: ['$orvalisGL', '$emscriptenWebGLGetTexPixelData'],
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, pixels) {
    GLctx.texImage2D(target, level, internalFormat, width, height, border, format, type,
                     pixels ? emscriptenWebGLGetTexPixelData(type, format, width, height, pixels, internalFormat) : null);
    if (target == 0x0DE1 && level == 0 && orvalisGL.bound != 0)
      orvalisGL.texture(orvalisGL.bound).format = format;
  },

  // The mode is not kept: the viewer sets GL_REPLACE, which with the white
  // current colour gives what GL_MODULATE, GL's initial mode, gives.
  glTexEnvf: function(target, pname, param) {},

  glBegin__deps: ['$orvalisGL'],
  glBegin: function(mode) {
    orvalisGL.primitive = mode;
    orvalisGL.count = 0;
  },

  glTexCoord2f__deps: ['$orvalisGL'],
  glTexCoord2f: function(s, t) {
    orvalisGL.s = s;
    orvalisGL.t = t;
  },

  glVertex3f__deps: ['$orvalisGL'],
  glVertex3f: function(x, y, z) {
    if (orvalisGL.primitive < 0)
      return;
    var at = orvalisGL.count * 5, vertices = orvalisGL.vertices;
    if (!vertices || at + 5 > vertices.length) {
      vertices = new Float32Array(vertices ? vertices.length * 2 : 5 * 64);
      if (orvalisGL.vertices)
        vertices.set(orvalisGL.vertices);
      orvalisGL.vertices = vertices;
    }
    vertices[at] = x;
    vertices[at + 1] = y;
    vertices[at + 2] = z;
    vertices[at + 3] = orvalisGL.s;
    vertices[at + 4] = orvalisGL.t;
    orvalisGL.count++;
  },

  glEnd__deps: ['$orvalisGL'],
  glEnd: function() {
    if (orvalisGL.primitive >= 0 && orvalisGL.count > 0)
      orvalisGL.draw();
    orvalisGL.primitive = -1;
  },
});
