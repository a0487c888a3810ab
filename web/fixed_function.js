// The GL 1.1 and GLU calls of the viewer that WebGL does not have, drawn with
// WebGL: immediate-mode primitives, the projection and modelview matrices,
// GL_TEXTURE_2D and the texture environment. The calls WebGL has as they are
// (glBlendFunc, glClearColor and the rest) stay the toolchain's, from
// library_webgl.js, but for those whose state decides what a drawing leaves:
// each frame is recorded, its drawings with their modes, from the clear of
// its colour to the swap, so that the page can replay it drawing by drawing.
// Linked with --js-library. Only what the viewer calls is here, and only what
// it calls is linked: a GL 1.1 call it starts to make that is not here fails
// the link.
//
// The viewer never sets a colour, so the current colour is GL's initial one,
// opaque white. With it GL_REPLACE and GL_MODULATE give the same fragment:
// the texture's colour where its format has colour, else white, and its alpha
// where its format has alpha, else opaque.
mergeInto(LibraryManager.library, {
  $orvalisGL__deps: ['$GL'],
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
    prepared: null, program: null, matrixAt: null, kindAt: null, buffer: null, quadIndices: null, quadCapacity: 0,
    white: null,
    product: null,          // the matrices' product the drawing uses, made again when they change
    uploaded: null,         // the product the shader has

    // The capabilities and modes that decide what a drawing leaves, as the
    // program set them: GL_BLEND, GL_DEPTH_TEST and GL_CULL_FACE by cap,
    // glCullFace, glFrontFace. A snapshot goes with each recorded drawing.
    caps: {},
    cullFace: 0x0405,       // GL_BACK
    frontFace: 0x0901,      // GL_CCW
    snapshot: null,         // the modes as they are, until they change
    // Each frame is recorded as it is drawn, from the clear of its colour to
    // the buffer swap, so that its drawings can be replayed one by one (the
    // page's drawing order) with nothing asked of the program.
    frame: null,            // the frame being drawn: { clear, draws }
    lastFrame: null,        // the last frame swapped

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

    // The shaders are compiled and linked on the window's context as soon as
    // there is one, before the program starts, and their uniforms looked up
    // at once: that waits for the link alone, where at the first drawing it
    // would wait for the six uploads queued before it too. Once for each
    // context.
    shader: function(gl, type, text) {
      var shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      return shader;
    },
    prepare: function(gl) {
      if (orvalisGL.prepared === gl)
        return;
      orvalisGL.prepared = gl;
      var compile = function(type, text) { return orvalisGL.shader(gl, type, text); };
      var program = gl.createProgram();
      gl.attachShader(program, compile(0x8B31 /* GL_VERTEX_SHADER */,
        'attribute vec3 position; attribute vec2 st; uniform mat4 matrix; varying vec2 v;' +
        'void main() { v = st; gl_Position = matrix * vec4(position, 1.0); }'));
      // kind.x: the texture has colour; kind.y: it has alpha.
      gl.attachShader(program, compile(0x8B30 /* GL_FRAGMENT_SHADER */,
        'precision mediump float; uniform sampler2D image; uniform vec2 kind; varying vec2 v;' +
        'void main() { vec4 t = texture2D(image, v);' +
        '  gl_FragColor = vec4(mix(vec3(1.0), t.rgb, kind.x), mix(1.0, t.a, kind.y)); }'));
      gl.bindAttribLocation(program, 0, 'position');
      gl.bindAttribLocation(program, 1, 'st');
      gl.linkProgram(program);
      orvalisGL.program = program;
      orvalisGL.matrixAt = gl.getUniformLocation(program, 'matrix');
      orvalisGL.kindAt = gl.getUniformLocation(program, 'kind');
    },

    setup: function() {
      var gl = GLctx;
      var program = orvalisGL.program;
      gl.useProgram(program);
      orvalisGL.buffer = gl.createBuffer();
      gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, orvalisGL.buffer);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribPointer(0, 3, 0x1406 /* GL_FLOAT */, false, 20, 0);
      gl.vertexAttribPointer(1, 2, 0x1406, false, 20, 12);
      orvalisGL.quadIndices = gl.createBuffer();
      gl.bindBuffer(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, orvalisGL.quadIndices);
      // GL 1.1's current colour, white, as a texture of one texel.
      orvalisGL.white = gl.createTexture();
      gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, orvalisGL.white);
      gl.texImage2D(0x0DE1, 0, 0x1908 /* GL_RGBA */, 1, 1, 0, 0x1908, 0x1401 /* GL_UNSIGNED_BYTE */,
                    new Uint8Array([255, 255, 255, 255]));
      gl.bindTexture(0x0DE1, GL.textures[orvalisGL.bound]);
    },

    // Two triangles for each quad, over the vertices as they come.
    quads: function(quads) {
      if (quads > orvalisGL.quadCapacity) {
        var indices = new Uint16Array(quads * 6);
        for (var q = 0; q < quads; ++q)
          indices.set([4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3], q * 6);
        GLctx.bufferData(0x8893, indices, 0x88E4 /* GL_STATIC_DRAW */);
        orvalisGL.quadCapacity = quads;
      }
      GLctx.drawElements(0x0004 /* GL_TRIANGLES */, quads * 6, 0x1403 /* GL_UNSIGNED_SHORT */, 0);
    },

    // The primitive since glBegin, drawn and, within a frame, recorded.
    draw: function() {
      if (!orvalisGL.buffer)
        orvalisGL.setup();
      // The matrices change between frames, not between the faces of one.
      if (orvalisGL.changed) {
        orvalisGL.current();
        orvalisGL.product = new Float32Array(orvalisGL.projectionMatrix);
        orvalisGL.multiplyInto(orvalisGL.product, orvalisGL.modelview);
        orvalisGL.changed = false;
      }
      var texture = orvalisGL.textures[orvalisGL.bound];
      var complete = orvalisGL.texturing && texture && texture.format != 0 &&
                     (texture.minFilter == 0x2600 /* GL_NEAREST */ || texture.minFilter == 0x2601 /* GL_LINEAR */);
      var format = complete ? texture.format : 0;
      var drawing = {
        matrix: orvalisGL.product,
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
      };
      if (orvalisGL.frame) {
        drawing.vertices = drawing.vertices.slice();
        orvalisGL.frame.draws.push(drawing);
      }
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
      // draws in the current colour: white. A replayed drawing may have had
      // another texture bound.
      var rebind = drawing.texture == 0 || drawing.texture != orvalisGL.bound;
      if (rebind)
        gl.bindTexture(0x0DE1, drawing.texture ? GL.textures[drawing.texture] : orvalisGL.white);
      orvalisGL.drawVertices(drawing);
      if (rebind)
        gl.bindTexture(0x0DE1, GL.textures[orvalisGL.bound]);
    },
    // A drawing's vertices, drawn as its primitive, in whatever program is in use.
    drawVertices: function(drawing) {
      GLctx.bufferData(0x8892, drawing.vertices, 0x88E0 /* GL_STREAM_DRAW */);
      var mode = drawing.mode;
      if (mode == 0x0007 /* GL_QUADS */)
        orvalisGL.quads(drawing.count >> 2);
      else
        // GL_QUAD_STRIP is a triangle strip over the same vertices, GL_POLYGON
        // (convex) a fan; the rest are WebGL's own.
        GLctx.drawArrays(mode == 0x0008 ? 0x0005 : mode == 0x0009 ? 0x0006 : mode, 0, drawing.count);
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
    // The modes a replayed drawing was drawn in, or the program's again.
    setModes: function(modes) {
      orvalisGL.webglCapability(0x0BE2, modes.blend);
      orvalisGL.webglCapability(0x0B71, modes.depth);
      orvalisGL.webglCapability(0x0B44, modes.cull);
      GLctx.cullFace(modes.cullFace);
      GLctx.frontFace(modes.frontFace);
    },

    // The drawings a replay shows: the recorded frame's own ('program'), or
    // one of the contrasts made from it, each drawing in modes of its own.
    shown: 'program',
    listOf: function(frame, name) {
      var draws = frame.draws;
      var changed = function(list, change) {
        return list.map(function(drawing) {
          var copy = Object.assign({}, drawing);
          copy.modes = Object.assign({}, drawing.modes);
          change(copy.modes);
          return copy;
        });
      };
      if (name == 'onePass') {
        // The mistake the two culled passes exist to avoid: the faces once,
        // in the program's order, blended, nothing culled.
        var f = draws[0].modes;
        return changed(draws.filter(function(drawing) {
          var m = drawing.modes;
          return m.cull == f.cull && (!m.cull || m.cullFace == f.cullFace);
        }), function(m) { m.blend = true; m.cull = false; });
      }
      if (name == 'noDepth')
        return changed(draws, function(m) { m.depth = false; });
      return draws;
    },
    list: function() {
      var frame = orvalisGL.lastFrame;
      return frame ? orvalisGL.listOf(frame, orvalisGL.shown) : [];
    },

    // The recorded frame drawn again off the screen, so that what each
    // drawing did can be read back from the GL: a colour texture of 8 bits a
    // channel and a depth buffer. One target for each space it is drawn in:
    // the window's ('window', its own size and viewport, where the steps
    // are counted) and the drawing buffer's ('buffer', the screen's pixels,
    // where one pixel is followed).
    offscreen: {},
    flat: null,             // the program that draws a drawing in one colour
    target: function(name, width, height) {
      var gl = GLctx, o = orvalisGL.offscreen[name];
      if (o && o.gl === gl && o.width == width && o.height == height) {
        gl.bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, o.framebuffer);
        return o;
      }
      if (o && o.gl === gl) {
        gl.deleteFramebuffer(o.framebuffer);
        gl.deleteTexture(o.colour);
        gl.deleteRenderbuffer(o.depth);
      }
      o = orvalisGL.offscreen[name] = { gl: gl, width: width, height: height, framebuffer: gl.createFramebuffer(),
                                  colour: gl.createTexture(), depth: gl.createRenderbuffer() };
      gl.bindTexture(0x0DE1, o.colour);
      gl.texImage2D(0x0DE1, 0, 0x1908, width, height, 0, 0x1908, 0x1401, null);
      gl.texParameteri(0x0DE1, 0x2801, 0x2600);
      gl.bindTexture(0x0DE1, GL.textures[orvalisGL.bound]);
      gl.bindRenderbuffer(0x8D41 /* GL_RENDERBUFFER */, o.depth);
      gl.renderbufferStorage(0x8D41, 0x84F9 /* GL_DEPTH_STENCIL */, width, height);
      gl.bindFramebuffer(0x8D40, o.framebuffer);
      gl.framebufferTexture2D(0x8D40, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x0DE1, o.colour, 0);
      gl.framebufferRenderbuffer(0x8D40, 0x821A /* GL_DEPTH_STENCIL_ATTACHMENT */, 0x8D41, o.depth);
      if (!orvalisGL.flat || orvalisGL.flat.gl !== gl) {
        var compile = function(type, text) { return orvalisGL.shader(gl, type, text); };
        var program = gl.createProgram();
        gl.attachShader(program, compile(0x8B31, 'attribute vec3 position; uniform mat4 matrix;' +
          'void main() { gl_Position = matrix * vec4(position, 1.0); }'));
        gl.attachShader(program, compile(0x8B30, 'precision mediump float; uniform vec4 colour;' +
          'void main() { gl_FragColor = colour; }'));
        gl.bindAttribLocation(program, 0, 'position');
        gl.linkProgram(program);
        orvalisGL.flat = { gl: gl, program: program, matrixAt: gl.getUniformLocation(program, 'matrix'),
                           colourAt: gl.getUniformLocation(program, 'colour') };
      }
      return o;
    },
    // One drawing in one colour (bytes), its own coverage in its modes.
    issueFlat: function(drawing, rgba) {
      var gl = GLctx, flat = orvalisGL.flat;
      gl.useProgram(flat.program);
      gl.uniformMatrix4fv(flat.matrixAt, false, drawing.matrix);
      gl.uniform4f(flat.colourAt, rgba[0] / 255, rgba[1] / 255, rgba[2] / 255, rgba[3] / 255);
      orvalisGL.drawVertices(drawing);
      gl.useProgram(orvalisGL.program);
    },
    // The space a frame is drawn again in: the program's window, at its own
    // size and viewport, or the drawing buffer, at its size and the viewport
    // as the screen has it.
    space: function(name) {
      var v = orvalisGL.viewport || [0, 0, 0, 0];
      if (name == 'window')
        return { name: name, width: Math.max(1, v[0] + v[2]), height: Math.max(1, v[1] + v[3]), viewport: v };
      var k = orvalisGL.scale;
      return { name: name, width: GLctx.drawingBufferWidth, height: GLctx.drawingBufferHeight,
               viewport: v.map(function(c) { return Math.round(c * k); }) };
    },
    // Runs `body` on the offscreen frame of `space` (limited to `pixel`,
    // [x, y] from the bottom, where given), and puts back every state it
    // changes, so the program's next call finds the GL as it left it.
    offscreenDo: function(space, pixel, body) {
      var gl = GLctx, v = space.viewport;
      if (!orvalisGL.buffer)
        orvalisGL.setup();
      var clear = gl.getParameter(0x0C22 /* GL_COLOR_CLEAR_VALUE */);
      var blend = [0x80C9, 0x80C8, 0x80CB, 0x80CA].map(function(p) { return gl.getParameter(p); });
      var o = orvalisGL.target(space.name, space.width, space.height);
      gl.viewport(v[0], v[1], v[2], v[3]);
      if (pixel) {
        gl.enable(0x0C11 /* GL_SCISSOR_TEST */);
        gl.scissor(pixel[0], pixel[1], 1, 1);
      }
      var result;
      try {
        result = body(o, clear, blend);
      } finally {
        if (pixel)
          gl.disable(0x0C11);
        gl.bindFramebuffer(0x8D40, null);
        orvalisGL.applyViewport();
        gl.clearColor(clear[0], clear[1], clear[2], clear[3]);
        gl.blendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
        orvalisGL.setModes(orvalisGL.modes());
      }
      return result;
    },
    read: function(o, pixel, into) {
      var x = pixel ? pixel[0] : 0, y = pixel ? pixel[1] : 0;
      var w = pixel ? 1 : o.width, h = pixel ? 1 : o.height;
      var bytes = into || new Uint8Array(w * h * 4);
      GLctx.readPixels(x, y, w, h, 0x1908, 0x1401, bytes);
      return bytes;
    },
    clearTo: function(rgba, mask) {
      GLctx.clearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
      GLctx.clear(mask);
    },
    // The modes of a drawing, but for blending (off for the passes that
    // only ask which pixels a drawing reached).
    unblended: function(modes) {
      return { blend: false, depth: modes.depth, cull: modes.cull, cullFace: modes.cullFace, frontFace: modes.frontFace };
    },
    bare: { blend: false, depth: false, cull: false, cullFace: 0x0405, frontFace: 0x0901 },

    // What each drawing of `draws` did, read back from the GL (everywhere, or
    // at one pixel): the pixels it covers whatever the modes (`covered`);
    // those culling leaves it (`kept`); those that passed the depth test
    // (`passed`) and, of the others, which drawing before it holds the
    // nearer depth there (`nearer`: drawing index -> pixels); and how many
    // pixels it changed (`changed`). `after` is each drawing's picture where
    // a pixel is asked about, and the whole frame's last picture otherwise;
    // `source` the colour and alpha each drawing brings to that pixel.
    measure: function(draws, clearMask, space, pixel) {
      var gl = GLctx, n = draws.length;
      return orvalisGL.offscreenDo(space, pixel, function(o, clear, blend) {
        var size = pixel ? 4 : o.width * o.height * 4;
        var results = draws.map(function() {
          return { covered: 0, kept: 0, passed: 0, changed: 0, nearer: {} };
        });
        var covered = [], kept = [];
        // Coverage, 32 drawings to a read: each adds its own bit of a pixel's
        // 32, with blending adding them up, depth test off.
        gl.blendFuncSeparate(1, 1, 1, 1);
        for (var first = 0; first < n; first += 32) {
          [covered, kept].forEach(function(bits, culling) {
            orvalisGL.clearTo([0, 0, 0, 0], 0x4000);
            for (var j = first; j < Math.min(n, first + 32); ++j) {
              var m = draws[j].modes, rgba = [0, 0, 0, 0];
              rgba[(j - first) >> 3] = 1 << ((j - first) & 7);
              orvalisGL.setModes({ blend: true, depth: false, cull: culling ? m.cull : false,
                                   cullFace: m.cullFace, frontFace: m.frontFace });
              orvalisGL.issueFlat(draws[j], rgba);
            }
            bits.push(orvalisGL.read(o, pixel));
          });
        }
        gl.blendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
        var has = function(bits, j, at) {
          return (bits[j >> 5][at + ((j & 31) >> 3)] >> (j & 7)) & 1;
        };
        for (var at = 0; at < size; at += 4)
          for (var j = 0; j < n; ++j) {
            results[j].covered += has(covered, j, at);
            results[j].kept += has(kept, j, at);
          }
        // The depth test: the drawings before each, in their modes, each in a
        // colour of its own (its index plus one, in red and green), then the
        // drawing itself in blue; where it is not blue, the colour names the
        // drawing whose depth it did not pass.
        for (var i = 0; i < n; ++i) {
          var r = results[i];
          if (!r.kept || !draws[i].modes.depth) {
            r.passed = r.kept;
            continue;
          }
          orvalisGL.clearTo([0, 0, 0, 0], 0x4100);
          for (var j = 0; j < i; ++j) {
            orvalisGL.setModes(orvalisGL.unblended(draws[j].modes));
            orvalisGL.issueFlat(draws[j], [(j + 1) & 255, (j + 1) >> 8, 0, 255]);
          }
          orvalisGL.setModes(orvalisGL.unblended(draws[i].modes));
          orvalisGL.issueFlat(draws[i], [0, 0, 255, 255]);
          var ids = orvalisGL.read(o, pixel);
          for (var at = 0; at < size; at += 4) {
            if (!has(kept, i, at))
              continue;
            if (ids[at + 2] == 255) {
              r.passed++;
            } else {
              var by = ids[at] + 256 * ids[at + 1] - 1;
              r.nearer[by] = (r.nearer[by] || 0) + 1;
            }
          }
        }
        // The frame itself, drawing by drawing, as the program drew it.
        var source = [];
        if (pixel)
          for (var i = 0; i < n; ++i) {
            orvalisGL.clearTo([0, 0, 0, 0], 0x4100);
            orvalisGL.setModes(orvalisGL.bare);
            orvalisGL.issue(draws[i]);
            source.push(Array.from(orvalisGL.read(o, pixel)));
          }
        gl.clearColor(clear[0], clear[1], clear[2], clear[3]);
        gl.clear(clearMask | 0x4000);
        var before = orvalisGL.read(o, pixel), after = new Uint8Array(size), afters = [];
        var cleared = pixel ? Array.from(before) : null;
        for (var i = 0; i < n; ++i) {
          orvalisGL.setModes(draws[i].modes);
          orvalisGL.issue(draws[i]);
          orvalisGL.read(o, pixel, after);
          for (var at = 0; at < size; at += 4)
            if (after[at] != before[at] || after[at + 1] != before[at + 1] || after[at + 2] != before[at + 2])
              results[i].changed++;
          if (pixel)
            afters.push(Array.from(after));
          var t = before;
          before = after;
          after = t;
        }
        return { steps: results, width: o.width, height: o.height, cleared: cleared, last: before,
                 afters: afters, source: source };
      });
    },

    // The swap: the frame drawn is the one to replay.
    endFrame: function() {
      if (orvalisGL.frame)
        orvalisGL.lastFrame = orvalisGL.frame;
      orvalisGL.frame = null;
    },
    // The last frame again, cleared as it was and with the first `count`
    // drawings of the list shown (the frame's own, or a contrast), each in
    // the modes it has there; then the modes are the program's again, as if
    // nothing had happened.
    replay: function(count) {
      var frame = orvalisGL.lastFrame;
      if (!frame)
        return;
      var draws = orvalisGL.list();
      GLctx.clear(frame.clear);
      for (var i = 0; i < Math.min(count, draws.length); ++i) {
        orvalisGL.setModes(draws[i].modes);
        orvalisGL.issue(draws[i]);
      }
      orvalisGL.setModes(orvalisGL.modes());
    },
    // Where a drawing lies in the window, in its pixels from the top left:
    // its corners through the matrices, clipped where they pass the near
    // plane (behind the eye they have no place on the screen).
    outline: function(drawing) {
      var m = drawing.matrix, v = drawing.vertices, vp = orvalisGL.viewport || [0, 0, 0, 0];
      var clip = [];
      for (var i = 0; i < drawing.count; ++i) {
        var x = v[i * 5], y = v[i * 5 + 1], z = v[i * 5 + 2];
        clip.push([0, 1, 2, 3].map(function(r) { return m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]; }));
      }
      var kept = [];
      for (var i = 0; i < clip.length; ++i) {
        var a = clip[i], b = clip[(i + 1) % clip.length];
        var da = a[2] + a[3], db = b[2] + b[3];
        if (da >= 0)
          kept.push(a);
        if ((da >= 0) != (db >= 0)) {
          var t = da / (da - db);
          kept.push(a.map(function(c, k) { return c + (b[k] - c) * t; }));
        }
      }
      var height = vp[1] + vp[3];
      return kept.map(function(c) {
        return [vp[0] + (c[0] / c[3] + 1) / 2 * vp[2], height - (vp[1] + (c[1] / c[3] + 1) / 2 * vp[3])];
      });
    },
    measured: null,          // the last frame's counts, by list, as measured
    measuredFor: function(name) {
      var frame = orvalisGL.lastFrame;
      if (!orvalisGL.measured || orvalisGL.measured.frame !== frame)
        orvalisGL.measured = { frame: frame };
      if (!orvalisGL.measured[name])
        orvalisGL.measured[name] = orvalisGL.measure(orvalisGL.listOf(frame, name), frame.clear,
                                                     orvalisGL.space('window'), null);
      return orvalisGL.measured[name];
    },
    // The pixel (x, y) of the drawing buffer, the screen's, from its top
    // left, through the shown list: the clear colour, then each drawing's
    // counts there and the colour and alpha it brings, and the colour after
    // it. Null for a pixel outside the buffer.
    history: function(x, y) {
      var frame = orvalisGL.lastFrame;
      if (!frame || !orvalisGL.viewport)
        return null;
      var space = orvalisGL.space('buffer');
      if (x < 0 || y < 0 || x >= space.width || y >= space.height)
        return null;
      var draws = orvalisGL.list(), pixel = [x, space.height - 1 - y];
      var at = orvalisGL.measure(draws, frame.clear, space, pixel);
      // The colour the whole frame leaves there, read from its own picture,
      // drawn whole in the same space.
      var whole = orvalisGL.offscreenDo(space, null, function(o, clear) {
        GLctx.clearColor(clear[0], clear[1], clear[2], clear[3]);
        GLctx.clear(frame.clear | 0x4000);
        draws.forEach(function(drawing) {
          orvalisGL.setModes(drawing.modes);
          orvalisGL.issue(drawing);
        });
        return orvalisGL.read(o, pixel);
      });
      return {
        'width': space.width,
        'height': space.height,
        'cleared': at.cleared,
        'steps': at.steps.map(function(step, k) {
          return { 'covered': step.covered > 0, 'kept': step.kept > 0, 'passed': step.passed > 0,
                   'nearer': Object.keys(step.nearer).map(Number), 'source': at.source[k],
                   'after': at.afters[k] };
        }),
        'frame': Array.from(whole),
      };
    },
    // What each drawing of the shown list was, as the viewer sees it: its
    // texture; whether its outside faces the eye (near) and whether it is
    // front-facing, from its corners' winding on the screen;
    // its pass, the run of drawings in the same culling; its outline; and
    // what the GL did with it (measure). With a contrast shown, the pixels
    // its whole frame leaves otherwise than the program's (`differs`, one
    // byte a pixel from the top row, and their count). Names the run reads
    // are quoted.
    describe: function(name) {
      var frame = orvalisGL.lastFrame;
      if (!frame)
        return null;
      orvalisGL.shown = name;
      var draws = orvalisGL.list();
      var measured = orvalisGL.measuredFor(name);
      var pass = -1, key = null;
      var steps = draws.map(function(drawing, index) {
        var m = drawing.matrix, v = drawing.vertices, n = drawing.count, modes = drawing.modes;
        var culling = modes.cull ? modes.cullFace : 0;
        if (culling !== key) {
          key = culling;
          ++pass;
        }
        var counts = measured.steps[index];
        var corner = function(i) { return [v[i * 5], v[i * 5 + 1], v[i * 5 + 2]]; };
        // Twice the signed area of the corners in normalized device
        // coordinates, y up: positive where they run counter-clockwise.
        var area = 0;
        for (var i = 0; i < n; ++i) {
          var a = corner(i), b = corner((i + 1) % n);
          var wa = m[3] * a[0] + m[7] * a[1] + m[11] * a[2] + m[15];
          var wb = m[3] * b[0] + m[7] * b[1] + m[11] * b[2] + m[15];
          var ax = (m[0] * a[0] + m[4] * a[1] + m[8] * a[2] + m[12]) / wa;
          var ay = (m[1] * a[0] + m[5] * a[1] + m[9] * a[2] + m[13]) / wa;
          var bx = (m[0] * b[0] + m[4] * b[1] + m[8] * b[2] + m[12]) / wb;
          var by = (m[1] * b[0] + m[5] * b[1] + m[9] * b[2] + m[13]) / wb;
          area += ax * by - bx * ay;
        }
        var counterClockwise = area > 0;
        // Whether the corners run counter-clockwise seen from outside the
        // box: their normal points away from its centre, the origin.
        var p = corner(0), q = corner(1), r = corner(2), centre = [0, 0, 0];
        for (var c = 0; c < n; ++c)
          for (var k = 0; k < 3; ++k)
            centre[k] += v[c * 5 + k] / n;
        var u = [q[0] - p[0], q[1] - p[1], q[2] - p[2]], w = [r[0] - p[0], r[1] - p[1], r[2] - p[2]];
        var normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
        var outward = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2] > 0;
        var front = counterClockwise == (modes.frontFace == 0x0901 /* GL_CCW */);
        return {
          'pass': pass,
          'culling': culling,
          'counterClockwiseFront': modes.frontFace == 0x0901,
          'texture': drawing.bound,
          'near': counterClockwise == outward,
          'frontFacing': front,
          'culled': culling == 0x0408 /* GL_FRONT_AND_BACK */ || (culling == 0x0404 /* GL_FRONT */ && front) ||
                    (culling == 0x0405 /* GL_BACK */ && !front),
          'blend': modes.blend,
          'depth': modes.depth,
          'outline': orvalisGL.outline(drawing),
          'covered': counts.covered,
          'kept': counts.kept,
          'passed': counts.passed,
          'changed': counts.changed,
          'nearer': Object.keys(counts.nearer).map(Number).sort(function(a, b) { return a - b; }),
        };
      });
      var differs = null, differing = 0;
      if (name != 'program') {
        var own = orvalisGL.measuredFor('program').last, last = measured.last;
        var w = measured.width, h = measured.height;
        differs = new Uint8Array(w * h);
        for (var y = 0; y < h; ++y)
          for (var x = 0; x < w; ++x) {
            var at = ((h - 1 - y) * w + x) * 4;
            if (own[at] != last[at] || own[at + 1] != last[at + 1] || own[at + 2] != last[at + 2]) {
              differs[y * w + x] = 1;
              ++differing;
            }
          }
      }
      return { 'passes': pass + 1, 'steps': steps, 'width': measured.width, 'height': measured.height,
               'differs': differs, 'differing': differing };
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
  // Clearing the colour begins a frame.
  glClear__deps: ['$orvalisGL'],
  glClear: function(mask) {
    GLctx.clear(mask);
    if (mask & 0x4000 /* GL_COLOR_BUFFER_BIT */)
      orvalisGL.frame = { clear: mask, draws: [] };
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
