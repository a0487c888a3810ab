// The frame's record: each frame the program draws, kept from the clear of
// its colour to the buffer swap as the list of its drawings, each with what
// decides what it leaves (its vertices, matrices, texture and modes), so that
// the last frame can be had as a value with nothing asked of the program.
// The GL 1.1 layer (fixed_function.js) hands it each drawing; nothing here
// draws, and nothing here knows who reads the record. Linked with
// --js-library beside that layer.
mergeInto(LibraryManager.library, {
  $orvalisRecord__deps: ['$GL'],
  $orvalisRecord: {
    frame: null,            // the frame being drawn: { clear, clearColour, blend, draws }
    last: null,             // the last frame swapped

    // The clear colour and the blend factors come as the program set them
    // (the GL 1.1 layer notes them), so that whatever sets them on the
    // context later, a reader of the record included, changes nothing of the
    // frame drawn.
    begin: function(mask, clearColour, blend) {
      orvalisRecord.frame = { clear: mask, clearColour: clearColour, blend: blend, draws: [] };
    },
    // A drawing as the GL 1.1 layer issued it, made for this call alone; its
    // vertices are copied, the layer's own array being written again by the
    // next primitive.
    add: function(drawing) {
      if (!orvalisRecord.frame)
        return;
      drawing.vertices = drawing.vertices.slice();
      orvalisRecord.frame.blend = drawing.blend;
      orvalisRecord.frame.draws.push(drawing);
    },
    // The swap: the frame drawn is the last one.
    end: function() {
      if (orvalisRecord.frame)
        orvalisRecord.last = orvalisRecord.frame;
      orvalisRecord.frame = null;
    },

    // The last frame as a value, or null before one: the clear (its mask and
    // colour) and the blend factors it was drawn with (the last drawing's);
    // the program's viewport in its window's pixels; and each drawing: `mode`
    // and `count` (its primitive), `vertices` (x, y, z, s, t of each),
    // `matrix` (projection times modelview, column-major), `eye` (the
    // modelview alone, for a fragment's distance from the eye), `texture`
    // (the WebGL texture it samples, null for GL 1.1's white), `colour` and
    // `alpha` (whether that texture gives them), `name` (the texture bound
    // where texturing is on, complete or not: 0 for none) and `modes` (blend,
    // depth, cull, cullFace, frontFace). Names the page reads are quoted.
    scene: function(viewport) {
      var frame = orvalisRecord.last;
      if (!frame || !viewport)
        return null;
      var modes = function(m) {
        return { 'blend': m.blend, 'depth': m.depth, 'cull': m.cull, 'cullFace': m.cullFace,
                 'frontFace': m.frontFace };
      };
      return {
        'clear': frame.clear,
        'clearColour': frame.clearColour.slice(),
        'blend': frame.blend.slice(),
        'viewport': viewport.slice(),
        'draws': frame.draws.map(function(d) {
          return { 'mode': d.mode, 'count': d.count, 'vertices': d.vertices, 'matrix': d.matrix, 'eye': d.eye,
                   'texture': d.texture ? GL.textures[d.texture] : null, 'colour': d.colour, 'alpha': d.alpha,
                   'name': d.bound, 'modes': modes(d.modes) };
        }),
      };
    },
  },
});
