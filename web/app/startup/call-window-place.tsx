import { Suspense } from 'react';
import { LazyGroupCallWindow, LazyPersonCallWindow } from '../../calls';
import type { CallWindowKind } from './call-window';

/** Where a signed-in call window shows its call. */
export function CallWindowPlace({ kind }: { readonly kind: CallWindowKind }) {
  return (
    <main className="call-window-place" data-call-window={kind}>
      {kind === 'person' && (
        <Suspense fallback={null}>
          <LazyPersonCallWindow />
        </Suspense>
      )}
      {kind === 'group' && (
        <Suspense fallback={null}>
          <LazyGroupCallWindow />
        </Suspense>
      )}
    </main>
  );
}
