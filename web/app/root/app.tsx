import { QueryClientProvider } from '@tanstack/react-query';
import { Toaster } from 'sonner';
import { queryClient } from '../../service/query-client';
import { useResolvedTheme } from '../../kit/color-mode-store';
import { AppErrorBoundary } from './app-error-boundary';
import { SessionProvider } from './session-provider';
import { StartupGate } from './startup-gate';
import { ThemeProvider } from './theme-provider';

/** Toasts at the top stay below the title bar, clear of its avatar and window buttons. */
const TOASTS_TOP_PX = 60;

function Toasts() {
  const theme = useResolvedTheme();
  return (
    <Toaster richColors position="bottom-right" offset={{ top: TOASTS_TOP_PX }} theme={theme} />
  );
}

/**
 * The root of every window. The error boundary sits inside the theme, so its screen keeps the
 * theme, and outside the cache and the session, so it catches their rendering errors too.
 */
export function App() {
  return (
    <ThemeProvider>
      <AppErrorBoundary>
        <QueryClientProvider client={queryClient}>
          <SessionProvider>
            <StartupGate />
          </SessionProvider>
          <Toasts />
        </QueryClientProvider>
      </AppErrorBoundary>
    </ThemeProvider>
  );
}
