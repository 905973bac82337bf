import '@testing-library/jest-dom/vitest';
import { configure } from '@testing-library/dom';

// A loaded two-core machine draws a screen seconds after a quiet one: waits give up only long
// after, still well within a test's own time.
configure({ asyncUtilTimeout: 10_000 });
