import { lazy, Suspense, type ReactNode } from 'react';

const FilesPage = lazy(() => import('./files-page'));

/** The files page, loaded as a part of its own the first time the rail opens it. */
export function LazyFilesPage({ fallback }: { readonly fallback: ReactNode }) {
  return (
    <Suspense fallback={fallback}>
      <FilesPage />
    </Suspense>
  );
}
