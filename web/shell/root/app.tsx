import { QueryClientProvider } from '@tanstack/react-query';
import { Toaster } from 'sonner';
import { queryClient } from '../../service/query-client';
import { useResolvedTheme } from '../color-mode-store';
import { AppErrorBoundary } from './app-error-boundary';
import { SessionProvider } from './session-provider';
import { StartupGate } from './startup-gate';
import { ThemeProvider } from './theme-provider';

function Toasts() {
  const theme = useResolvedTheme();
  return <Toaster richColors position="bottom-right" theme={theme} />;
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
