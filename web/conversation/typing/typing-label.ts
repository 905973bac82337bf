// How the typing users of one conversation read.
export function typingLabel(names: readonly string[]): string {
  if (names.length === 1) return `${names[0] ?? ''} yozmoqda`;
  if (names.length === 2) return `${names[0] ?? ''} va ${names[1] ?? ''} yozmoqda`;
  return `${String(names.length)} kishi yozmoqda`;
}
