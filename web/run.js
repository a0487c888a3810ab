// One run of the viewer: a fresh instance of the program on a fresh canvas.
// Appended to the program's JavaScript module (--extern-post-js), after the
// toolchain's module factory, so that the page imports the program and the
// call that starts it as one file.

/**
 * Starts the program on the page's drawing surface, once its bytes and faces are there.
 *
 * @param {object} options
 * @param {Surface} options.surface the page's drawing surface, whose canvas no run has used before:
 *     it owns the canvas and its context (made for `displayMode` with `attributes`), keeps the drawing
 *     buffer's size (`onResize`), takes a pointer's capture (`capture`) and the focus (`focus`); the page
 *     ends the run when the browser takes its context
 * @param {Promise<WebAssembly.Module>} options.program the program, compiled once for every run
 * @param {Promise<Map<string, Uint8Array>>} options.faces files for the working
 *     directory, by name; the program only reads them, so they are not copied
 * @param {(line: string) => void} options.stdout each line printed on standard output
 * @param {(line: string) => void} options.stderr each line printed on standard error
 * @param {(status: number) => void} options.exited the program ended with this status
 * @param {() => void} options.firstFrame the program drew its first frame, which the browser shows as
 *     this task ends
 * @param {(modes: {transparency: boolean, orthographic: boolean, clockwise: boolean, spin: boolean}) => void}
 *     options.modes the program's modes, as they are after its first frame and after each key or mouse
 *     event that reached it
 * @param {() => void} options.backToLive a key or the mouse ended the drawing order: the live view is back
 * @param {() => void} options.noWebGL the browser made no WebGL context for the window
 * @param {(error: Error) => void} options.failed the program could not be had, compiled or started
 * @returns {{key: (character: string) => void, middleClick: () => void, end: () => void,
 *     drawingOrder: () => ?Array<Step>, showStep: (count: number) => void, live: () => void,
 *     picture: () => Promise<?Blob>}}
 *     what the page's buttons call: a key's character as the keyboard
 *     callback gets it, and a middle click; `end`, after which nothing of the
 *     run reacts to anything; the drawing order of the last frame, its first
 *     `count` drawings shown (the live view held meanwhile) and the live view
 *     back; and a PNG of what the window shows. A call before the window is
 *     open does nothing (null).
 *
 * A Step is one drawing of the frame: {pass, passes} (1-based), `culls` the faces
 * its pass culls ('front', 'back', 'front and back' or null), `frontWinding` the
 * winding on the screen of front faces ('counter-clockwise' or 'clockwise'),
 * `image` the number of the face image it carries (0 for none), `side` its side of
 * the cube ('front', 'back', 'left', 'right', 'top', 'bottom'), `near` whether its
 * outside faces the viewer, and `culled` whether culling dropped it.
 */
export function startRun(options) {
  let ended = false;
  const module = {
    surface: options.surface,
    arguments: [],
    print: options.stdout,
    printErr: options.stderr,
    instantiateWasm(imports, done) {
      options.program.then(async (compiled) => {
        const instance = await WebAssembly.instantiate(compiled, imports);
        if (!ended)
          done(instance, compiled);
      }).catch((error) => {
        if (!ended)
          options.failed(error);
      });
      return {};
    },
    // exit() ends the run here, with its status; the throw unwinds the program.
    quit(status, toThrow) {
      end();
      options.exited(status);
      throw toThrow;
    },
    // main waits for the faces, which the page may still be fetching.
    preRun: [() => {
      module.addRunDependency('faces');
      options.faces.then((files) => {
        if (ended)
          return;
        // Into the working directory, readable, and owning the page's bytes.
        for (const [name, bytes] of files)
          module.FS_createDataFile('/', name, bytes, true, false, true);
        module.removeRunDependency('faces');
      });
    }],
    firstFrame: () => options.firstFrame(),
    changed: () => options.modes({
      transparency: module._orvalis_transparency_on() != 0,
      orthographic: module._orvalis_orthographic_on() != 0,
      clockwise: module._orvalis_clockwise_front() != 0,
      spin: module._orvalis_spin_on() != 0,
    }),
    backToLive: () => options.backToLive(),
    noWebGL() {
      end();
      options.noWebGL();
    },
  };
  const toolkit = () => (ended ? null : module.orvalisToolkit);
  function end() {
    ended = true;
    module.orvalisToolkit?.end();
  }
  createOrvalisDemo(module);
  // In a task of its own, once the page's script has asked for the program:
  // the shaders' link is waited for while the program compiles.
  setTimeout(() => {
    if (!ended)
      module.orvalisToolkit.prepare();
  });
  return {
    key: (character) => toolkit()?.pressKey(character),
    middleClick: () => toolkit()?.middleClick(),
    end,
    drawingOrder() {
      const order = toolkit()?.order();
      if (!order)
        return null;
      const textures = Array.from({ length: module._orvalis_face_count() },
                                  (_, i) => module._orvalis_face_texture(i + 1));
      // The program's names for the sides of its cube, by the axis each is
      // square to and its sign: z = +1 is the front.
      const sides = [['left', 'right'], ['bottom', 'top'], ['back', 'front']];
      const culls = new Map([[0x0404, 'front'], [0x0405, 'back'], [0x0408, 'front and back']]);
      return order.steps.map((step) => ({
        pass: step.pass + 1,
        passes: order.passes,
        culls: culls.get(step.culling) || null,
        frontWinding: step.counterClockwiseFront ? 'counter-clockwise' : 'clockwise',
        image: step.texture ? textures.indexOf(step.texture) + 1 : 0,
        side: step.axis < 0 ? null : sides[step.axis][step.sign > 0 ? 1 : 0],
        near: step.near,
        culled: step.culled,
      }));
    },
    showStep: (count) => toolkit()?.showStep(count),
    live: () => toolkit()?.live(),
    picture: () => new Promise((resolve) => {
      if (!toolkit()?.picture(resolve))
        resolve(null);
    }),
  };
}
