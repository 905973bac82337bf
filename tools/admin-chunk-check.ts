// The administration endpoints and the admin stylesheet belong to the lazily loaded
// "admin-workspace" part alone: no other built script names an admin path, and the admin styles
// are not in any other stylesheet. Runs on the build:
//   node --import tsx tools/admin-chunk-check.ts [dist]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export const ADMIN_CHUNK = 'admin-workspace';
export const ADMIN_PATHS = ['/moderation/', '/ads/admin/'] as const;
/** A rule only the admin stylesheet defines. */
const ADMIN_STYLE_MARK = '.admin-nav';

export interface BuiltFile {
  readonly name: string;
  readonly text: string;
}

/** The problems found in the built assets; none when the admin part keeps to itself. */
export function adminChunkProblems(files: readonly BuiltFile[]): string[] {
  const problems: string[] = [];
  const isAdmin = (name: string) => name.startsWith(`${ADMIN_CHUNK}-`);
  const scripts = files.filter((file) => file.name.endsWith('.js'));
  const styles = files.filter((file) => file.name.endsWith('.css'));
  if (!scripts.some((file) => isAdmin(file.name))) problems.push(`no ${ADMIN_CHUNK}-*.js chunk`);
  if (!styles.some((file) => isAdmin(file.name)))
    problems.push(`no ${ADMIN_CHUNK}-*.css stylesheet`);
  for (const file of scripts) {
    if (isAdmin(file.name)) continue;
    for (const path of ADMIN_PATHS) {
      if (file.text.includes(path)) problems.push(`${file.name} names the admin path ${path}`);
    }
  }
  for (const file of styles) {
    if (!isAdmin(file.name) && file.text.includes(ADMIN_STYLE_MARK)) {
      problems.push(`${file.name} carries the admin styles`);
    }
  }
  return problems;
}

if (import.meta.url === `file://${process.argv[1] ?? ''}`) {
  const assets = join(process.argv[2] ?? 'dist', 'assets');
  const files = readdirSync(assets)
    .filter((name) => name.endsWith('.js') || name.endsWith('.css'))
    .map((name) => ({ name, text: readFileSync(join(assets, name), 'utf8') }));
  const problems = adminChunkProblems(files);
  for (const problem of problems) console.error(`admin chunk: ${problem}`);
  if (problems.length > 0) process.exit(1);
  console.log(
    `Admin paths and styles only in the ${ADMIN_CHUNK} chunk (${files.length} files checked)`,
  );
}
