import type { CallWindowKind } from './call-window';

/** Where a signed-in call window shows its call; the call windows themselves come later. */
export function CallWindowPlace({ kind }: { readonly kind: CallWindowKind }) {
  return <main className="call-window-place" data-call-window={kind} />;
}
