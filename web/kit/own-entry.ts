/**
 * The entry a table holds under a key the service sent, or undefined. Only the table's own keys
 * count: "constructor", "toString" or "__proto__" name a built-in of every object, not a label.
 */
export function ownEntry<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}
