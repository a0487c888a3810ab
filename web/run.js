// One run of the viewer: a fresh instance of the program on a fresh canvas.
// Appended to the program's JavaScript module (--extern-post-js), after the
// toolchain's module factory, so that the page imports the program and the
// call that starts it as one file.

/**
 * Starts the program on `canvas`, once its bytes and faces are there.
 *
 * @param {object} options
 * @param {HTMLCanvasElement} options.canvas the window, not used by any run before,
 *     with its WebGL context made (the page's contextAttributes)
 * @param {Promise<WebAssembly.Module>} options.program the program, compiled once for every run
 * @param {Promise<Map<string, Uint8Array>>} options.faces files for the working
 *     directory, by name; the program only reads them, so they are not copied
 * @param {(line: string) => void} options.stdout each line printed on standard output
 * @param {(line: string) => void} options.stderr each line printed on standard error
 * @param {(status: number) => void} options.exited the program ended with this status
 * @param {() => void} options.firstFrame the program drew its first frame, which the browser shows as
 *     this task ends
 * @param {() => void} options.noWebGL the browser made no WebGL context for the window
 * @param {(error: Error) => void} options.failed the program could not be had, compiled or started
 * @param {() => void} options.contextLost the browser took the window's context: the run has ended, and
 *     the canvas's webglcontextrestored tells when the browser gives it back
 * @returns {{key: (character: string) => void, middleClick: () => void, end: () => void}}
 *     what the page's buttons call: a key's character as the keyboard
 *     callback gets it, and a middle click; and `end`, after which nothing of
 *     the run reacts to anything. A call before the window is open does nothing.
 */
export function startRun(options) {
  let ended = false;
  const module = {
    canvas: options.canvas,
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
    noWebGL() {
      end();
      options.noWebGL();
    },
    contextLost() {
      end();
      options.contextLost();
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
  };
}
