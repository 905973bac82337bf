// The business page with its picker, as the rail shows it, for the consoles' suite: the client
// is built with a Maps key, so the consoles' maps load the stand-in's fake Maps script.
import '../../web/styles/index.css';
import { QueryClientProvider } from '@tanstack/react-query';
import { Suspense, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Toaster } from 'sonner';
import BusinessWorkspace from '../../web/business';
import { queryClient } from '../../web/service/query-client';
import { storeSession } from '../../web/service/session-bridge';
import { setViewer } from '../../web/service/session-store';
import type { SessionTokens, Viewer } from '../../web/service/types';

export interface ConsolesHarness {
  begin(tokens: SessionTokens, viewer: Viewer): Promise<void>;
  /** Asks every console dashboard again now, as a poll would. */
  refetchDashboards(): Promise<void>;
  ready: boolean;
}

let start: () => void = () => undefined;

const harness: ConsolesHarness = {
  async begin(tokens, viewer) {
    await storeSession(tokens);
    setViewer(viewer);
    start();
  },
  refetchDashboards: () =>
    queryClient.refetchQueries({
      predicate: (query) =>
        query.queryKey[0] === 'delivery-operations' || query.queryKey[0] === 'taxi-operations',
    }),
  ready: false,
};

function Host() {
  const [begun, setBegun] = useState(false);
  start = () => {
    setBegun(true);
  };
  harness.ready = true;
  return (
    <div style={{ height: '100vh' }}>
      {begun ? (
        <Suspense fallback={null}>
          <BusinessWorkspace />
        </Suspense>
      ) : null}
      <Toaster />
    </div>
  );
}

declare global {
  interface Window {
    tavloConsoles?: ConsolesHarness;
  }
}

window.tavloConsoles = harness;

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <QueryClientProvider client={queryClient}>
      <Host />
    </QueryClientProvider>,
  );
}
