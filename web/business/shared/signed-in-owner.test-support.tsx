// The set-up of a business dialog's tests: the owner signed in, a query client of the case's own,
// and nothing of either left to the next case. Returns the wrapper to render the dialog in.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, vi } from 'vitest';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema } from '../../service/types';
import { bootstrapJson, viewerJson } from '../../service/types/fixtures.test-support';

export function withSignedInOwner(): (props: { readonly children: ReactNode }) => ReactNode {
  let client = new QueryClient();
  beforeEach(() => {
    installDialogSupport();
    const boot = bootstrapJson();
    boot.viewer = { ...viewerJson(), id: 'u-owner' };
    sessionStore.getState().setSignedIn(BootstrapSchema.parse(boot));
    client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  });
  afterEach(() => {
    cleanup();
    client.clear();
    vi.unstubAllGlobals();
  });
  return function Providers({ children }) {
    return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  };
}
