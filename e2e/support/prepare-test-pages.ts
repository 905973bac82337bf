// Run by e2e/run.sh before the test files start: see `prepareTestPages`. The test files serve
// the pages under Vitest, which sets NODE_ENV to "test", and the prepared dependencies count as
// current only for the same NODE_ENV.
import { prepareTestPages } from './pages';

process.env.NODE_ENV = 'test';
await prepareTestPages();
