/** The upper-cased first letters of a name's first two words, for staff and courier badges. */
export function nameInitials(name: string): string {
  return name
    .split(/\s+/)
    .slice(0, 2)
    .map((piece) => Array.from(piece)[0] ?? '')
    .join('')
    .toUpperCase();
}
