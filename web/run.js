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
 *     drawingOrder: (list?: string) => ?Order, history: (x: number, y: number) => ?History,
 *     showStep: (count: number) => void, live: () => void,
 *     picture: () => Promise<?Blob>}}
 *     what the page's buttons call: a key's character as the keyboard
 *     callback gets it, and a middle click; `end`, after which nothing of the
 *     run reacts to anything; the drawing order of the last frame, its first
 *     `count` drawings shown (the live view held meanwhile) and the live view
 *     back; and a PNG of what the window shows. A call before the window is
 *     open does nothing (null).
 *
 * The drawing order (`list`: 'program', the frame as drawn; 'onePass', its first pass's drawings once,
 * blended, nothing culled; 'noDepth', the frame without the depth test) is {steps, width, height,
 * differs, differing}: the window's size; for a contrast, one byte a pixel from the top row, 1 where its
 * frame comes out otherwise than the program's, and how many do. A Step is one drawing: {pass, passes}
 * (1-based); `culls` what its pass culls ('front-facing', 'back-facing', 'every' or null);
 * `frontWinding` the winding on the screen of front-facing drawings ('counter-clockwise' or
 * 'clockwise'); `image` the number of the face image it carries (0 for none); `near` whether its
 * outside faces the viewer; `frontFacing`, and `culled` whether its pass culls it; `blend`, `depth`
 * its modes; `outline` its corners in window pixels from the top left; and from the GL: the pixels it
 * `covered`, those culling `kept`, those that `passed` the depth test, those it `changed`, and
 * `nearer` the drawings before it ({step, image, near}) whose depth turned some of its pixels away.
 * A pixel's history (`x`, `y` a pixel of the drawing buffer, the screen's, from the top left) is
 * {width, height, cleared, steps, frame}: the drawing buffer's size, the clear colour, each drawing's
 * {covered, kept, passed, nearer (0-based steps), source, after} there, and the whole frame's colour
 * there (RGBA).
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
    drawingOrder(list = 'program') {
      const order = toolkit()?.order(list);
      if (!order)
        return null;
      const textures = Array.from({ length: module._orvalis_face_count() },
                                  (_, i) => module._orvalis_face_texture(i + 1));
      const culls = new Map([[0x0404, 'front-facing'], [0x0405, 'back-facing'], [0x0408, 'every']]);
      const image = (step) => (step.texture ? textures.indexOf(step.texture) + 1 : 0);
      const steps = order.steps.map((step) => ({
        pass: step.pass + 1,
        passes: order.passes,
        culls: culls.get(step.culling) || null,
        frontWinding: step.counterClockwiseFront ? 'counter-clockwise' : 'clockwise',
        image: image(step),
        near: step.near,
        frontFacing: step.frontFacing,
        culled: step.culled,
        blend: step.blend,
        depth: step.depth,
        outline: step.outline,
        covered: step.covered,
        kept: step.kept,
        passed: step.passed,
        changed: step.changed,
        nearer: step.nearer.map((i) => ({ step: i + 1, image: image(order.steps[i]), near: order.steps[i].near })),
      }));
      return { steps, width: order.width, height: order.height, differs: order.differs, differing: order.differing };
    },
    history: (x, y) => toolkit()?.history(x, y) ?? null,
    showStep: (count) => toolkit()?.showStep(count),
    live: () => toolkit()?.live(),
    picture: () => new Promise((resolve) => {
      if (!toolkit()?.picture(resolve))
        resolve(null);
    }),
  };
}
