import { lazy, Suspense, type ReactNode } from 'react';

const CallHistoryPage = lazy(() => import('./call-history-page'));

/** The call history, loaded as a part of its own the first time the rail opens it. */
export function LazyCallHistoryPage({ fallback }: { readonly fallback: ReactNode }) {
  return (
    <Suspense fallback={fallback}>
      <CallHistoryPage />
    </Suspense>
  );
}
