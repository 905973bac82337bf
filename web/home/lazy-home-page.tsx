import { lazy, Suspense, type ReactNode } from 'react';

const HomePage = lazy(() => import('./home-page'));

/** The home page, loaded as a part of its own the first time it shows. */
export function LazyHomePage({ fallback }: { readonly fallback: ReactNode }) {
  return (
    <Suspense fallback={fallback}>
      <HomePage />
    </Suspense>
  );
}
