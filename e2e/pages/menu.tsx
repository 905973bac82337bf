// The restaurant's menu manager over a menu given by the page's driver, for the menu benchmark.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { MenuManager } from '../../web/business/food/menu-manager';
import { sessionStore } from '../../web/service/session-store';
import { MenuSchema, ViewerSchema } from '../../web/service/types';
import '../../web/styles/index.css';

export const BENCH_VENUE_ID = 'b-bench';

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');
const root = createRoot(container);

function drawMenu(menuJson: unknown, viewerJson: unknown): void {
  sessionStore.getState().setViewer(ViewerSchema.parse(viewerJson));
  const client = new QueryClient({
    defaultOptions: { queries: { staleTime: Infinity, retry: false } },
  });
  client.setQueryData(['food-menu', BENCH_VENUE_ID], MenuSchema.parse(menuJson));
  root.render(
    <QueryClientProvider client={client}>
      <MenuManager venueId={BENCH_VENUE_ID} canManage />
    </QueryClientProvider>,
  );
}

const menuPage = { drawMenu };
export type MenuOnPage = typeof menuPage;

declare global {
  interface Window {
    tavloMenu?: MenuOnPage;
  }
}

window.tavloMenu = menuPage;
