import { AppErrorBoundary } from './app-error-boundary';
import { SessionProvider } from './session-provider';
import { StartupGate } from './startup-gate';
import { ThemeProvider } from './theme-provider';
import { ToastArea } from './toast-area';

/**
 * The root of every window. The error boundary sits inside the theme, so its screen keeps the
 * theme, and outside the session (and the signed-in window's query cache), so it catches their
 * rendering errors too.
 */
export function App() {
  return (
    <ThemeProvider>
      <AppErrorBoundary>
        <SessionProvider>
          <StartupGate />
        </SessionProvider>
        <ToastArea />
      </AppErrorBoundary>
    </ThemeProvider>
  );
}
