// Blankness as the core sees it: nothing left once Unicode White_Space is trimmed.
const NOT_WHITE = /[^\p{White_Space}]/u;

export function isBlank(text) {
  return !NOT_WHITE.test(text ?? '');
}

// The text with its surrounding Unicode White_Space removed.
export function trimWhite(text) {
  return (text ?? '').replace(/^\p{White_Space}+|\p{White_Space}+$/gu, '');
}
