// The ways a scene can be drawn, each a list of drawings made from the
// scene's own, in modes of their own: the program's order as it drew it, and
// the contrasts made from it. A method knows the scene only as a value.
export const methods = {
  // The scene as the program drew it.
  program: (scene) => scene.draws,
  // The mistake the two culled passes exist to avoid: the faces once, in the
  // program's order, blended, nothing culled.
  onePass(scene) {
    const draws = scene.draws, f = draws[0]?.modes;
    return changed(draws.filter(({ modes: m }) => m.cull === f.cull && (!m.cull || m.cullFace === f.cullFace)),
                   (m) => ({ ...m, blend: true, cull: false }));
  },
  // The program's order without the depth test.
  noDepth: (scene) => changed(scene.draws, (m) => ({ ...m, depth: false })),
};

const changed = (draws, change) => draws.map((drawing) => ({ ...drawing, modes: change(drawing.modes) }));
