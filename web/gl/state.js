// The one owner of the context's state between the program and any other
// hand that draws on it: everything such a hand may set (the caps, the
// blend's factors and equations, the depth test's function and mask, the
// colour mask, the cull face and winding, the clear values, the textures
// bound on each unit and which is active, the framebuffer and renderbuffer,
// the viewport and scissor box, the shaders and buffers and the two vertex
// attributes the GL layer draws with, and the pixel store), taken as it is
// and put back whole. Linked with --js-library beside the GL layer; nothing
// else puts state back.
mergeInto(LibraryManager.library, {
  $orvalisState: {
    // The texture units a hand may use, from the first.
    units: 4,
    caps: [0x0BE2 /* GL_BLEND */, 0x0B71 /* GL_DEPTH_TEST */, 0x0B44 /* GL_CULL_FACE */,
           0x0C11 /* GL_SCISSOR_TEST */, 0x8037 /* GL_POLYGON_OFFSET_FILL */],
    // The rest, each put back by its own call from what getParameter gave.
    values: [
      [0x80C9 /* GL_BLEND_SRC_RGB */, 0x80C8, 0x80CB, 0x80CA],  // blendFuncSeparate's order
      [0x8009 /* GL_BLEND_EQUATION_RGB */, 0x883D /* GL_BLEND_EQUATION_ALPHA */],
      [0x0B74 /* GL_DEPTH_FUNC */], [0x0B72 /* GL_DEPTH_WRITEMASK */], [0x0C23 /* GL_COLOR_WRITEMASK */],
      [0x0B45 /* GL_CULL_FACE_MODE */], [0x0B46 /* GL_FRONT_FACE */],
      [0x0C22 /* GL_COLOR_CLEAR_VALUE */], [0x0B73 /* GL_DEPTH_CLEAR_VALUE */],
      [0x0BA2 /* GL_VIEWPORT */], [0x0C10 /* GL_SCISSOR_BOX */],
      [0x8005 /* GL_BLEND_COLOR */],
      [0x8038 /* GL_POLYGON_OFFSET_FACTOR */, 0x2A00 /* GL_POLYGON_OFFSET_UNITS */],
      [0x0D05 /* GL_PACK_ALIGNMENT */], [0x0CF5 /* GL_UNPACK_ALIGNMENT */], [0x9240 /* GL_UNPACK_FLIP_Y_WEBGL */],
      [0x9241 /* GL_UNPACK_PREMULTIPLY_ALPHA_WEBGL */], [0x9243 /* GL_UNPACK_COLORSPACE_CONVERSION_WEBGL */],
    ],

    save: function(gl) {
      var s = { caps: orvalisState.caps.map(function(cap) { return gl.isEnabled(cap); }),
                values: orvalisState.values.map(function(names) {
                  return names.map(function(name) { return gl.getParameter(name); });
                }),
                active: gl.getParameter(0x84E0 /* GL_ACTIVE_TEXTURE */), textures: [],
                framebuffer: gl.getParameter(0x8CA6 /* GL_FRAMEBUFFER_BINDING */),
                renderbuffer: gl.getParameter(0x8CA7 /* GL_RENDERBUFFER_BINDING */),
                program: gl.getParameter(0x8B8D /* GL_CURRENT_PROGRAM */),
                array: gl.getParameter(0x8894 /* GL_ARRAY_BUFFER_BINDING */),
                elements: gl.getParameter(0x8895 /* GL_ELEMENT_ARRAY_BUFFER_BINDING */), attributes: [] };
      for (var unit = 0; unit < orvalisState.units; ++unit) {
        gl.activeTexture(0x84C0 /* GL_TEXTURE0 */ + unit);
        s.textures.push(gl.getParameter(0x8069 /* GL_TEXTURE_BINDING_2D */));
      }
      gl.activeTexture(s.active);
      for (var a = 0; a < 2; ++a)
        s.attributes.push({ on: gl.getVertexAttrib(a, 0x8622 /* ENABLED */),
                            buffer: gl.getVertexAttrib(a, 0x889F /* BUFFER_BINDING */),
                            size: gl.getVertexAttrib(a, 0x8623), type: gl.getVertexAttrib(a, 0x8625),
                            normalized: gl.getVertexAttrib(a, 0x886A), stride: gl.getVertexAttrib(a, 0x8624),
                            offset: gl.getVertexAttribOffset(a, 0x8645 /* POINTER */) });
      return s;
    },

    put: function(gl, s) {
      orvalisState.caps.forEach(function(cap, i) {
        if (s.caps[i])
          gl.enable(cap);
        else
          gl.disable(cap);
      });
      var v = s.values;
      gl.blendFuncSeparate(v[0][0], v[0][1], v[0][2], v[0][3]);
      gl.blendEquationSeparate(v[1][0], v[1][1]);
      gl.depthFunc(v[2][0]);
      gl.depthMask(v[3][0]);
      gl.colorMask(v[4][0][0], v[4][0][1], v[4][0][2], v[4][0][3]);
      gl.cullFace(v[5][0]);
      gl.frontFace(v[6][0]);
      gl.clearColor(v[7][0][0], v[7][0][1], v[7][0][2], v[7][0][3]);
      gl.clearDepth(v[8][0]);
      gl.viewport(v[9][0][0], v[9][0][1], v[9][0][2], v[9][0][3]);
      gl.scissor(v[10][0][0], v[10][0][1], v[10][0][2], v[10][0][3]);
      gl.blendColor(v[11][0][0], v[11][0][1], v[11][0][2], v[11][0][3]);
      gl.polygonOffset(v[12][0], v[12][1]);
      gl.pixelStorei(0x0D05, v[13][0]);
      gl.pixelStorei(0x0CF5, v[14][0]);
      gl.pixelStorei(0x9240, v[15][0]);
      gl.pixelStorei(0x9241, v[16][0]);
      gl.pixelStorei(0x9243, v[17][0]);
      for (var unit = 0; unit < orvalisState.units; ++unit) {
        gl.activeTexture(0x84C0 + unit);
        gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, s.textures[unit]);
      }
      gl.activeTexture(s.active);
      gl.bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, s.framebuffer);
      gl.bindRenderbuffer(0x8D41 /* GL_RENDERBUFFER */, s.renderbuffer);
      gl.useProgram(s.program);
      s.attributes.forEach(function(a, i) {
        if (a.buffer) {
          gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, a.buffer);
          gl.vertexAttribPointer(i, a.size, a.type, a.normalized, a.stride, a.offset);
        }
        if (a.on)
          gl.enableVertexAttribArray(i);
        else
          gl.disableVertexAttribArray(i);
      });
      gl.bindBuffer(0x8892, s.array);
      gl.bindBuffer(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, s.elements);
    },
  },
});
