// Your own images: chosen or dropped files made into the program's faces, a
// face TGA by its name as it is, a picture the way the project's own
// pictures become faces; loaded by the page only when files are given.
import { list } from '../text.js';

// How a picture becomes a face (the face's side and opacity) and the TGA
// header's layout, written in by the page's build in place of the string.
const facts = '@OWN_IMAGES@';

// A picture as a face: its middle square at the face size, 32-bit,
// uncompressed, bottom row first, its own alpha times the face opacity.
async function pictureFace(file) {
  const picture = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const side = facts.faceSide;
  const square = Math.min(picture.width, picture.height);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, Math.floor((picture.width - square) / 2), Math.floor((picture.height - square) / 2),
                    square, square, 0, 0, side, side);
  picture.close();
  const rgba = context.getImageData(0, 0, side, side).data;
  const header = facts.tga.headerBytes;
  const tga = new Uint8Array(header + side * side * 4);
  // 32 bits, 8 of them alpha, bottom row first; each field little-endian
  // where the header's layout puts it.
  const fields = { imageType: facts.tga.trueColour, width: side, height: side, depth: 32, descriptor: 8 };
  for (const [name, value] of Object.entries(fields)) {
    const { at, bytes } = facts.tga.fields[name];
    for (let b = 0; b < bytes; ++b)
      tga[at + b] = (value >> (8 * b)) & 0xff;
  }
  for (let row = 0; row < side; ++row) {
    const from = (side - 1 - row) * side * 4;
    let to = header + row * side * 4;
    for (let i = from; i < from + side * 4; i += 4, to += 4) {
      tga[to] = rgba[i + 2];
      tga[to + 1] = rgba[i + 1];
      tga[to + 2] = rgba[i];
      tga[to + 3] = Math.round(rgba[i + 3] * facts.faceOpacity);
    }
  }
  return tga;
}

// A choice or a drop: face TGAs by name, pictures into the faces left, in
// turn, by the program's face names (`faceNames`); the list (`chosen`) says
// what became of each file. Returns the faces
// by name, and the list's item of each face TGA used as it is.
export async function chooseFaces(fileList, faceNames, chosen) {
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
        ? `not used; the viewer reads only ${faceNames[0]} … ${faceNames.at(-1)}, and names are case-sensitive`
        : 'not used; it is not a picture this browser can read, nor one of ' +
          `${faceNames[0]} … ${faceNames.at(-1)}`);
    }
  }
  const ownFaces = new Map();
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

  chosen.textContent = '';
  const asChosen = new Map();
  for (const file of files) {
    const item = document.createElement('li');
    if (why.has(file))
      item.textContent = `${file.name}: ${why.get(file)}`;
    else if (became.has(file))
      item.textContent = became.get(file).length
        ? `${file.name}: a picture, made ${list(became.get(file))}`
        : `${file.name}: not used; every face already has an image chosen before it`;
    else {
      item.textContent = `${file.name}: used as it is`;
      asChosen.set(file.name, item);
    }
    chosen.append(item);
  }
  return { ownFaces, asChosen };
}
