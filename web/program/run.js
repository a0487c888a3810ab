// One run of the viewer: a fresh instance of the program on a fresh canvas.
// Appended to the program's JavaScript module (--extern-post-js), after the
// toolchain's module factory, so that the page imports the program and the
// call that starts it as one file.

/**
 * Starts the program on the page's drawing surface, once its bytes and faces are there.
 *
 * @param {object} options
 * @param {Surface} options.surface the page's drawing surface, on whose context no run has drawn:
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
 * @param {() => void} options.backToLive a key or the mouse ended a hold (record.hold): the live view is back
 * @param {() => void} options.noWebGL the browser made no WebGL context for the window
 * @param {(error: Error) => void} options.failed the program could not be had, compiled or started
 * @param {(error: Error) => void} options.crashed something thrown inside the program ended the run
 * @returns {{key: (character: string) => void, middleClick: () => void, drag: (dx: number, dy: number) => void,
 *     view: () => ?{turn: number[], zoom: number}, end: () => void, record: Record, picture: () => Promise<?Blob>}}
 *     what the page's buttons call: a key's character as the keyboard
 *     callback gets it, a middle click, and a left-button drag of (dx, dy)
 *     window pixels from the window's middle, as an arrow key makes one; `view`, the turn (degrees
 *     about x, y and z) and the zoom (the 'z' presses from the starting size, 'x' below 0), null
 *     before the program runs; `end`, after which nothing of the
 *     run reacts to anything; the frame's record; and a PNG of what the
 *     window shows. A call before the window is open does nothing (null).
 *
 * The Record is {scene, hold, over, live, withGL}. `scene()` is the last frame the program drew as a value:
 * {clear, clearColour, blend, viewport, draws}, the clear's mask and colour (0 to 1), the blend
 * factors (glBlendFuncSeparate's four), the program's viewport in window pixels; each drawing {mode, count, vertices, matrix, texture, colour, alpha, name, image,
 * modes}: its primitive and vertex count, x, y, z, s, t of each vertex, projection times modelview
 * (column-major), the WebGL texture it samples (null: GL 1.1's white) and whether that gives colour and
 * alpha, the texture bound (0 for none) and the number of its face image (0 for none), and its modes
 * {blend, depth, cull, cullFace, frontFace} as GL enums. `withGL(body)` runs body(gl) on the window's
 * context, and puts the context's whole state back after it (gl/state.js); `hold(draw)` shows draw(gl)'s
 * drawing in the window, drawn again whenever the window must be, and holds the program's main loop until
 * `live()` or a key or the mouse; `over(draw)` makes draw(gl)'s drawing over each frame the program draws,
 * in its place, the program running and taking keys and the mouse, until `live()`.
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
    // exit() ends the run here, with its status; the throw unwinds the
    // program. Anything else thrown inside main comes here too, with status
    // 1: the program's failure, said with its message, after which main has
    // unwound already.
    quit(status, toThrow) {
      end();
      if (toThrow?.name !== 'ExitStatus') {
        options.crashed(toThrow instanceof Error ? toThrow : new Error(String(toThrow)));
        return;
      }
      options.exited(status);
      throw toThrow;
    },
    // A throw inside one of the program's callbacks, once it runs.
    crashed(error) {
      end();
      options.crashed(error instanceof Error ? error : new Error(String(error)));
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
    drag: (dx, dy) => toolkit()?.drag(dx, dy),
    // The zoom as a count of the program's own steps from its starting size.
    view: () => (toolkit() && module._orvalis_view
      ? { turn: [0, 1, 2].map((axis) => module._orvalis_view(axis)),
          zoom: Math.round(Math.log(module._orvalis_view(3) / module._orvalis_view(4)) /
                           Math.log(module._orvalis_zoom_factor())) } : null),
    end,
    record: {
      scene() {
        const scene = toolkit()?.scene();
        if (!scene)
          return null;
        const faces = Array.from({ length: module._orvalis_face_count() },
                                 (_, i) => module._orvalis_face_texture(i + 1));
        for (const drawing of scene.draws)
          drawing.image = drawing.name ? faces.indexOf(drawing.name) + 1 : 0;
        return scene;
      },
      hold: (draw) => toolkit()?.hold(draw),
      over: (draw) => toolkit()?.over(draw),
      live: () => toolkit()?.live(),
      withGL: (body) => toolkit()?.withGL(body),
    },
    picture: () => new Promise((resolve) => {
      if (!toolkit()?.picture(resolve))
        resolve(null);
    }),
  };
}
