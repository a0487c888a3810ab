// Names in a sentence, for the page and the lesson alike: "a, b and c"; with
// `between` "; " for names that hold commas themselves: "a, 1; b, 2; and c, 3".
export const list = (names, between = ', ') => names.length < 2 ? names.join('') :
  names.slice(0, -1).join(between) + (between === ', ' ? ' and ' : `${between}and `) + names[names.length - 1];
