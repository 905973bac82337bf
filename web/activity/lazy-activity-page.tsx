import { lazy, Suspense, type ReactNode } from 'react';

const ActivityPage = lazy(() => import('./activity-page'));

/** The activity page, loaded as a part of its own the first time the rail opens it. */
export function LazyActivityPage({ fallback }: { readonly fallback: ReactNode }) {
  return (
    <Suspense fallback={fallback}>
      <ActivityPage />
    </Suspense>
  );
}
