// Where a running program's memory lies: the distinct physical pages of its process tree (as the
// window benchmark counts them) by process and mapping, largest first. Needs root.
//   node --import tsx tools/bench-window/pages-by-mapping.ts PID [ROWS]
import { distinctBytesByMapping, treeOf } from './process-tree';

const MIB = 1024 * 1024;
const [pidText, rowsText = '40'] = process.argv.slice(2);
const pid = Number(pidText);
if (!Number.isInteger(pid) || pid <= 0) {
  console.error('usage: pages-by-mapping.ts PID [ROWS]');
  process.exit(2);
}
const bytes = [...distinctBytesByMapping(treeOf(pid))].sort((a, b) => b[1] - a[1]);
const total = bytes.reduce((sum, [, size]) => sum + size, 0);
console.log(`${(total / MIB).toFixed(1).padStart(7)} MiB  the whole tree`);
for (const [where, size] of bytes.slice(0, Number(rowsText))) {
  console.log(`${(size / MIB).toFixed(1).padStart(7)} MiB  ${where}`);
}
