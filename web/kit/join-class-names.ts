export type ClassNamePart = string | false | null | undefined;

/** Joins the given class names, skipping false, null, undefined and empty parts. */
export function joinClassNames(...parts: readonly ClassNamePart[]): string {
  return parts.filter((part): part is string => typeof part === 'string' && part !== '').join(' ');
}
