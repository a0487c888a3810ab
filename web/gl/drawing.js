// One drawing of a GL 1.1 drawing, for both hands that draw on the window's
// context: the GL 1.1 layer, linked into the program (the build wraps this
// file as a library), and the lesson's painter, which imports it. The
// shaders of a textured drawing (a texture's colour and alpha where its
// format has them, else white and opaque), GL 1.1's current colour as a
// white texture, the vertex layout (x, y, z, s, t, 20 bytes a vertex) and a
// drawing's primitive drawn in WebGL's, two triangles for each quad.
// Written as the library's entries are, each a function of its own.
export const orvalisDrawing = {
  vertexShader: 'attribute vec3 position; attribute vec2 st; uniform mat4 matrix; varying vec2 v;' +
                'void main() { v = st; gl_Position = matrix * vec4(position, 1.0); }',
  // The fragment shader, at `precision`, with more `declarations`, a
  // statement `before` the colour (a peel's test) and what it writes of
  // the colour (`write`, of `colour`; else gl_FragColor is the colour).
  // kind.x: the texture has colour; kind.y: it has alpha.
  fragmentShader: function(precision, declarations, before, write) {
    return 'precision ' + precision + ' float; uniform sampler2D image; uniform vec2 kind; varying vec2 v;' +
      declarations + 'void main() { ' + before + ' vec4 t = texture2D(image, v);' +
      '  vec4 colour = vec4(mix(vec3(1.0), t.rgb, kind.x), mix(1.0, t.a, kind.y)); ' +
      (write || 'gl_FragColor = colour;') + ' }';
  },

  // A program of `vertex` and `fragment` with the layout's attributes.
  program: function(gl, vertex, fragment) {
    var program = gl.createProgram();
    [[0x8B31 /* GL_VERTEX_SHADER */, vertex], [0x8B30 /* GL_FRAGMENT_SHADER */, fragment]].forEach(function(s) {
      var shader = gl.createShader(s[0]);
      gl.shaderSource(shader, s[1]);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    });
    gl.bindAttribLocation(program, 0, 'position');
    gl.bindAttribLocation(program, 1, 'st');
    gl.linkProgram(program);
    return program;
  },
  // The textured drawing's program and its uniforms.
  textured: function(gl) {
    var program = orvalisDrawing.program(gl, orvalisDrawing.vertexShader,
                                         orvalisDrawing.fragmentShader('mediump', '', ''));
    return { program: program, matrix: gl.getUniformLocation(program, 'matrix'),
             kind: gl.getUniformLocation(program, 'kind') };
  },
  // GL 1.1's current colour, white, as a texture of one texel.
  white: function(gl) {
    var texture = gl.createTexture();
    gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, texture);
    gl.texImage2D(0x0DE1, 0, 0x1908 /* GL_RGBA */, 1, 1, 0, 0x1908, 0x1401 /* GL_UNSIGNED_BYTE */,
                  new Uint8Array([255, 255, 255, 255]));
    return texture;
  },
  // The vertex layout, over the array buffer bound.
  layout: function(gl) {
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 3, 0x1406 /* GL_FLOAT */, false, 20, 0);
    gl.vertexAttribPointer(1, 2, 0x1406, false, 20, 12);
  },
  // A drawing's vertices, as its primitive, in whatever program is in use,
  // into the array buffer bound, with the quads' indices in the element
  // buffer bound, which `indices` ({quads}) says how many quads it holds.
  vertices: function(gl, indices, drawing) {
    gl.bufferData(0x8892 /* GL_ARRAY_BUFFER */, drawing.vertices, 0x88E0 /* GL_STREAM_DRAW */);
    var mode = drawing.mode;
    if (mode == 0x0007 /* GL_QUADS */) {
      var quads = drawing.count >> 2;
      if (quads > indices.quads) {
        var list = new Uint16Array(quads * 6);
        for (var q = 0; q < quads; ++q)
          list.set([4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3], q * 6);
        gl.bufferData(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, list, 0x88E4 /* GL_STATIC_DRAW */);
        indices.quads = quads;
      }
      gl.drawElements(0x0004 /* GL_TRIANGLES */, quads * 6, 0x1403 /* GL_UNSIGNED_SHORT */, 0);
    } else {
      // GL_QUAD_STRIP is a triangle strip over the same vertices, GL_POLYGON
      // (convex) a fan; the rest are WebGL's own.
      gl.drawArrays(mode == 0x0008 ? 0x0005 : mode == 0x0009 ? 0x0006 : mode, 0, drawing.count);
    }
  },
};
