import { configure } from '@testing-library/dom';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

// A loaded two-core machine draws a screen seconds after a quiet one: waits give up only long
// after, still well within a test's own time.
configure({ asyncUtilTimeout: 10_000 });

// Mounted trees go after every case, whether or not its file unmounts them itself.
afterEach(() => {
  cleanup();
});
