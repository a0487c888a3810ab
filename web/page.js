// The page around the viewer. Each run of the program lives in a fresh frame
// (viewer.html), so that a run that ended leaves nothing behind; the page
// hands it the face images, shows what it prints, and says how it ended.
'use strict';

const faceName = (number) => '@FACE_FORMAT@'.replace('%d', String(number));
const faceNames = [1, 2, 3, 4, 5, 6].map(faceName);

const demoFaces = new Map(); // the demo's own images, by name
const ownFaces = new Map();  // images the person chose, by name

const stdout = document.getElementById('stdout');
const stderr = document.getElementById('stderr');
const ended = document.getElementById('ended');

// What a run of the program calls, from its frame.
window.orvalisPage = {
  faces() {
    return new Map([...demoFaces, ...ownFaces]);
  },
  stdout(line) {
    stdout.textContent += line + '\n';
  },
  stderr(line) {
    stderr.textContent += line + '\n';
  },
  exited(status) {
    document.getElementById('status').textContent = 'exit status ' + status;
    ended.hidden = false;
  },
};

function start() {
  stdout.textContent = '';
  stderr.textContent = '';
  ended.hidden = true;
  const old = document.getElementById('viewer');
  const frame = document.createElement('iframe');
  frame.id = 'viewer';
  frame.title = old.title;
  frame.width = old.width;
  frame.height = old.height;
  frame.src = 'viewer.html';
  old.replaceWith(frame);
}

async function loadDemoFaces() {
  await Promise.all(faceNames.map(async (name) => {
    const response = await fetch('faces/' + name);
    if (response.ok)
      demoFaces.set(name, new Uint8Array(await response.arrayBuffer()));
  }));
}

document.getElementById('again').addEventListener('click', start);

document.getElementById('faces').addEventListener('change', async (event) => {
  const list = document.getElementById('chosen');
  list.textContent = '';
  for (const file of event.target.files) {
    const item = document.createElement('li');
    if (faceNames.includes(file.name)) {
      ownFaces.set(file.name, new Uint8Array(await file.arrayBuffer()));
      item.textContent = file.name + ': used';
    } else {
      item.textContent = file.name + ': not used; the viewer reads only ' + faceNames[0] + ' … ' +
        faceNames[5] + ', and names are case-sensitive';
    }
    list.append(item);
  }
  start();
});

loadDemoFaces().then(start);
