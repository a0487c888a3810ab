// The page around the viewer. Each run of the program lives in a fresh frame
// (viewer.html), so that a run that ended leaves nothing behind. The page
// starts at once, side by side, what the first frame needs: the frame itself
// (it is in the page's HTML), the program's WebAssembly bytes and the face
// images, both fetched once for every run. It turns chosen pictures into faces, forwards the buttons to the
// program as the keys and button they name, shows what the program prints and
// says how it ended, or why it cannot run here.
'use strict';

const site = @SITE@;

const faceName = (number) => site.faceFormat.replace('%d', String(number));
const faceNames = [1, 2, 3, 4, 5, 6].map(faceName);

const byId = (id) => document.getElementById(id);
const stdout = byId('stdout');
const stderr = byId('stderr');
const ended = byId('ended');
const again = byId('again');
const commands = [...document.querySelectorAll('#commands button')];

// Says why the program cannot run here, in place of the viewer.
function fault(sentence) {
  const box = byId('fault');
  box.textContent = sentence;
  box.hidden = false;
  byId('viewer').hidden = true;
  byId('viewer').removeAttribute('src');
  byId('commands').hidden = true;
}

// The program's bytes, fetched once for every run. Each run compiles them in
// its own frame: a module compiled here would make every call from the
// program into the frame's GL calls and toolkit cross into another window,
// which costs more than compiling 40 KiB. Bytes, not a streamed compile, so that a
// host may give them any type.
function fetchProgram() {
  return fetch(site.wasm).then((response) => {
    if (!response.ok)
      throw new Error(`${site.wasm}: HTTP ${response.status}`);
    return response.arrayBuffer();
  });
}

// The demo's own images, by name; a name the host does not have stays away.
function fetchDemoFaces() {
  return Promise.all(faceNames.map(async (name) => {
    const response = await fetch('faces/' + name);
    return response.ok ? [name, new Uint8Array(await response.arrayBuffer())] : null;
  })).then((entries) => new Map(entries.filter(Boolean)));
}

let program = null;   // the program's bytes
let demoFaces = null;
let ownFaces = new Map(); // faces made from the person's latest choice, by name

// What a run of the program calls, from its frame.
window.orvalisPage = {
  program: () => program,
  faces: async () => new Map([...await demoFaces, ...ownFaces]),
  failed(error) {
    fault(`The program could not be loaded: ${error.message}.`);
  },
  stdout(line) {
    stdout.textContent += line + '\n';
  },
  stderr(line) {
    stderr.textContent += line + '\n';
  },
  exited(status) {
    ended.textContent = `The program ended with exit status ${status}.`;
    commands.forEach((button) => { button.disabled = true; });
    again.hidden = false;
    again.focus();
  },
  noWebGL() {
    fault('This browser has no WebGL, which the viewer draws with. Turn on hardware acceleration in the ' +
          'browser\'s settings, or try another browser.');
  },
  drop: (files) => useFiles(files),
};

// A fresh run in a fresh frame. The first run's frame comes with the page.
function start() {
  stdout.textContent = '';
  stderr.textContent = '';
  ended.textContent = '';
  again.hidden = true;
  commands.forEach((button) => { button.disabled = false; });
  const old = byId('viewer');
  old.replaceWith(old.cloneNode(false));
}

again.addEventListener('click', () => {
  start();
  byId('viewer').focus();
});

// A button sends the program what its key, or the middle button, would.
for (const button of commands) {
  button.addEventListener('click', () => {
    const run = byId('viewer').contentWindow.orvalisRun;
    if (!run)
      return;
    if (button.dataset.key)
      run.key(button.dataset.key);
    else
      run.middleClick();
  });
}

// A picture as a face: its middle square at the face size, 32-bit,
// uncompressed, bottom row first, its own alpha times the face opacity.
async function pictureFace(file) {
  const picture = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const side = site.faceSide;
  const square = Math.min(picture.width, picture.height);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, Math.floor((picture.width - square) / 2), Math.floor((picture.height - square) / 2),
                    square, square, 0, 0, side, side);
  picture.close();
  const rgba = context.getImageData(0, 0, side, side).data;
  const tga = new Uint8Array(18 + side * side * 4);
  tga[2] = 2;                                  // uncompressed true-colour
  tga[12] = side & 0xff; tga[13] = side >> 8;  // width
  tga[14] = side & 0xff; tga[15] = side >> 8;  // height
  tga[16] = 32;                                // bits per pixel
  tga[17] = 8;                                 // 8 alpha bits, bottom row first
  for (let row = 0; row < side; ++row) {
    const from = (side - 1 - row) * side * 4;
    let to = 18 + row * side * 4;
    for (let i = from; i < from + side * 4; i += 4, to += 4) {
      tga[to] = rgba[i + 2];
      tga[to + 1] = rgba[i + 1];
      tga[to + 2] = rgba[i];
      tga[to + 3] = Math.round(rgba[i + 3] * site.faceOpacity);
    }
  }
  return tga;
}

const list = (names) => names.length < 2 ? names.join('') :
  names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];

// A choice or a drop: face TGAs by name, pictures into the faces left, in
// turn; the list says what became of each file.
async function useFiles(fileList) {
  const files = [...fileList];
  const named = new Map();   // face name -> its file
  const pictures = [];       // [file, face bytes]
  const why = new Map();     // file -> why it was not used
  for (const file of files) {
    if (faceNames.includes(file.name)) {
      if (named.has(file.name))
        why.set(named.get(file.name), `not used; a later ${file.name} took its place`);
      named.set(file.name, file);
      continue;
    }
    try {
      pictures.push([file, await pictureFace(file)]);
    } catch {
      why.set(file, /\.tga$/i.test(file.name)
        ? `not used; the viewer reads only ${faceNames[0]} … ${faceNames[5]}, and names are case-sensitive`
        : 'not used; it is not a picture this browser can read, nor one of ' +
          `${faceNames[0]} … ${faceNames[5]}`);
    }
  }
  ownFaces = new Map();
  for (const [name, file] of named)
    ownFaces.set(name, new Uint8Array(await file.arrayBuffer()));
  const free = faceNames.filter((name) => !named.has(name));
  const became = new Map(pictures.map(([file]) => [file, []]));
  if (pictures.length)
    free.forEach((name, i) => {
      const [file, face] = pictures[i % pictures.length];
      ownFaces.set(name, face);
      became.get(file).push(name);
    });

  const chosen = byId('chosen');
  chosen.textContent = '';
  for (const file of files) {
    const item = document.createElement('li');
    if (why.has(file))
      item.textContent = `${file.name}: ${why.get(file)}`;
    else if (became.has(file))
      item.textContent = became.get(file).length
        ? `${file.name}: a picture, made ${list(became.get(file))}`
        : `${file.name}: not used; every face already has an image chosen before it`;
    else
      item.textContent = `${file.name}: used as it is`;
    chosen.append(item);
  }
  start();
}

byId('faces').addEventListener('change', (event) => useFiles(event.target.files));

// A drop anywhere on the page; the frame forwards drops on the viewer.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  if (event.dataTransfer.files.length)
    useFiles(event.dataTransfer.files);
});

// Browsers load no WebAssembly and reach no frame from a page opened as a
// file; everything else starts here, side by side.
if (location.protocol === 'file:') {
  fault('This page was opened from a file, and browsers run its program only from a web server: the folder ' +
        'must be served. In the folder that holds this page, run  python3 -m http.server  and open the address ' +
        'it prints (in the project: bash scripts/run-web.sh).');
} else {
  program = fetchProgram();
  demoFaces = fetchDemoFaces();
  // A frame whose script came first waits for the page; reaching into the
  // frame instead would make its window early, only to be replaced.
  for (const ready of window.orvalisWaiting || [])
    ready();
}
