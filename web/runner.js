// One run of the program, in its own frame: the face images go into its
// working directory before main runs, and what it prints goes to the page.
'use strict';

const host = window.parent.orvalisPage;
const canvas = document.getElementById('canvas');

// The right button turns the cube before the first release; no menu.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('mousedown', () => canvas.focus());

// The toolchain's GL emulation announces itself on standard error; those
// lines are not the program's.
const toolchainNotice = /^WARNING: using emscripten GL /;

var Module = {
  canvas,
  arguments: [],
  print: (line) => host.stdout(line),
  printErr: (line) => {
    if (!toolchainNotice.test(line))
      host.stderr(line);
  },
  // exit() ends the run here, with its status; the throw unwinds the program.
  quit: (status, toThrow) => {
    host.exited(status);
    throw toThrow;
  },
  preRun: [() => {
    for (const [name, bytes] of host.faces())
      Module.FS.writeFile(name, bytes);
  }],
};

// For the tests: how much memory the program holds.
window.orvalisMemoryBytes = () => Module.HEAP8.length;
