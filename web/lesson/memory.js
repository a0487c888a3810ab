// Working memory the lesson keeps to use again: in this renderer fresh
// memory costs the page far more, on its first touch, than the reads and
// loops that fill it, and a scene's pictures and fragments are megabytes.
// Each array is kept under a name and given again to whoever next takes
// that name, in place of what it held.
export class Memory {
  constructor() {
    this.kept = new Map();
  }

  // `length` elements of `Type`, what they hold unknown.
  take(name, length, Type = Uint8Array) {
    const bytes = length * Type.BYTES_PER_ELEMENT;
    let kept = this.kept.get(name);
    if (!kept || kept.byteLength < bytes)
      this.kept.set(name, kept = new ArrayBuffer(bytes));
    return new Type(kept, 0, length);
  }

  // All of it let go.
  release() {
    this.kept.clear();
  }
}

// Memory for what is gone over before the next read or loop of the same
// name: reads of the GL, and the counts of one pass.
export const scratch = new Memory();

// Memory that is never taken again, for results that are kept.
export const fresh = { take: (name, length, Type = Uint8Array) => new Type(length) };
