// The ways a scene can be drawn, each a list of drawings made from the
// scene's faces (each with `face`, its index), in modes of their own: the
// two culled passes (the program's own order, for its own cube), sorted by
// objects or by faces, the nested order, and the contrasts. The exact
// result is not a list of drawings (exact.js). A method knows the scene only
// as a value (scenes.js).
import { depthOf, faceCentre } from './scenes.js';
import { GL_BACK, GL_FRONT } from './painter.js';

const drawn = (scene, index, modes) => ({ ...scene.faces[index], face: index, modes: { ...scene.faces[index].modes,
                                                                                        ...modes } });
// An object's far faces (front-facing ones culled), then its near ones.
const farPass = (scene, object) => object.faces.map((i) => drawn(scene, i, { cull: true, cullFace: GL_FRONT }));
const nearPass = (scene, object) => object.faces.map((i) => drawn(scene, i, { cull: true, cullFace: GL_BACK }));
const twoPasses = (scene, objects) => objects.flatMap((o) => [...farPass(scene, o), ...nearPass(scene, o)]);

// The depth of an object's centre, and of a face's, as drawn: the larger,
// the farther.
export function objectDepth(scene, object) {
  const faces = object.faces.map((i) => scene.faces[i]);
  const corners = faces.map(faceCentre);
  const centre = [0, 1, 2].map((k) => corners.reduce((sum, c) => sum + c[k], 0) / corners.length);
  return depthOf(faces[0].matrix, centre);
}
const faceDepth = (scene, index) => depthOf(scene.faces[index].matrix, faceCentre(scene.faces[index]));
// Far to near, a stable sort: equals keep the scene's order.
const farFirst = (items, depth) => items.map((item) => [item, depth(item)]).sort((a, b) => b[1] - a[1])
  .map(([item]) => item);

export const methods = {
  // Each object in turn, in the scene's order, in two culled passes; the
  // program's own cube as the program drew it.
  passes: (scene) => (scene.draws ? scene.draws : twoPasses(scene, scene.objects)),
  // The objects far to near by their centres, then the two passes of each.
  sortedObjects: (scene) => twoPasses(scene, farFirst(scene.objects, (o) => objectDepth(scene, o))),
  // Every face far to near by its centre, in one blended pass, nothing culled.
  sortedFaces: (scene) => farFirst(scene.faces.map((_, i) => i), (i) => faceDepth(scene, i))
    .map((i) => drawn(scene, i, { blend: true, cull: false })),
  // The far faces of every object, the outer ones first, then the near
  // faces, the inner ones first: a cube inside a cube drawn between the two
  // passes of the outer one. Only where an object lies inside another.
  nested(scene) {
    if (!scene.nested)
      return [];
    const outerFirst = [...scene.objects].sort((a, b) => b.size - a.size);
    return [...outerFirst.flatMap((o) => farPass(scene, o)), ...outerFirst.reverse().flatMap((o) => nearPass(scene, o))];
  },
  // As engines draw translucent objects: sorted far to near by their
  // centres, each in its two culled passes, the depth test on but writing
  // no depth, so that no translucent face keeps another out.
  sortedNoDepthWrites: (scene) => methods.sortedObjects(scene).map((drawing) => ({
    ...drawing, modes: { ...drawing.modes, depthWrite: false } })),
  // The mistake the two culled passes exist to avoid: the faces once, in
  // the scene's order, blended, nothing culled.
  onePass: (scene) => scene.faces.map((_, i) => drawn(scene, i, { blend: true, cull: false })),
  // The two passes without the depth test.
  noDepth: (scene) => methods.passes(scene).map((drawing) => ({ ...drawing, modes: { ...drawing.modes,
                                                                                      depth: false } })),
};

// Every way the drawing order offers, by name, in the choosers' order: its
// title and its kind: a list of drawings the GL draws one at a time
// (`draws`, one of the methods above); a number of layers peeled on the
// GPU (peel.js); passes over targets on the GPU (weighted.js); or the
// exact result, in layers (exact.js), last. A GPU method says what it needs
// of the engine that the engine may lack (`lacks`, of the capabilities
// found, capable.js). The choosers and the link read their names here.
const drawings = (title, draws) => ({ title, kind: 'drawings', draws });
export const registry = {
  passes: drawings('the two culled passes', methods.passes),
  sortedObjects: drawings('objects sorted', methods.sortedObjects),
  sortedNoDepthWrites: drawings('objects sorted, no depth writes', methods.sortedNoDepthWrites),
  sortedFaces: drawings('faces sorted', methods.sortedFaces),
  nested: drawings('outer\'s far, inner, outer\'s near', methods.nested),
  onePass: drawings('one pass, nothing culled', methods.onePass),
  noDepth: drawings('the depth test off', methods.noDepth),
  peel: { title: 'depth peeling', kind: 'layers',
          lacks: (can) => (can.highp ? null : 'this engine\'s fragment shaders cannot tell depths apart as finely ' +
            'as the depth buffer') },
  weighted: { title: 'weighted blended', kind: 'passes', lacks: () => null },
  reference: { title: 'exact per pixel', kind: 'exact' },
};
export const methodNames = Object.keys(registry);
// Whether a method has anything to show in a scene: the nested order has no
// drawings where no object lies inside another.
export const offered = (name, scene) => registry[name].kind !== 'drawings' || registry[name].draws(scene).length > 0;
