// Someone else's text inside a line of ours where no element can hold it (an <option>, a title):
// between a first-strong isolate and its pop, a right-to-left override in a name reorders only
// the name, never the words and figures around it.
const FIRST_STRONG_ISOLATE = '\u2068';
const POP_DIRECTIONAL_ISOLATE = '\u2069';

export function isolatedText(text: string): string {
  return `${FIRST_STRONG_ISOLATE}${text}${POP_DIRECTIONAL_ISOLATE}`;
}
