// The message of this scope that is being sent, failed, or was left unsent by an earlier run.
import { AlertCircle, Loader2 } from 'lucide-react';
import { Button, joinClassNames } from '../../kit';

export const SEND_FAILED_TITLE = 'Xabar yuborilmadi';
export const SENDING_TITLE = 'Xabar yuborilmoqda';
export const RESTORED_TITLE = 'Yuborilmagan xabar tiklandi';
export const KEPT_ON_DEVICE_TEXT = 'Xabar shu qurilmada saqlandi. Qayta yuborish nusxa yaratmaydi.';
export const RETRY_TEXT = 'Qayta urinish';
export const EDIT_TEXT = 'Tahrirlash';

export type OutboxBannerState =
  | { readonly kind: 'failed'; readonly message: string }
  | { readonly kind: 'sending' }
  | { readonly kind: 'restored' };

export function OutboxBanner({
  state,
  onRetry,
  onEdit,
}: {
  readonly state: OutboxBannerState;
  readonly onRetry: () => void;
  readonly onEdit: () => void;
}) {
  const title =
    state.kind === 'failed'
      ? SEND_FAILED_TITLE
      : state.kind === 'sending'
        ? SENDING_TITLE
        : RESTORED_TITLE;
  return (
    <div
      className={joinClassNames('outbox-banner', state.kind === 'failed' && 'failed')}
      role={state.kind === 'failed' ? 'alert' : 'status'}
    >
      {state.kind === 'sending' ? (
        <Loader2 className="outbox-spinner" size={16} aria-hidden="true" />
      ) : (
        <AlertCircle size={16} aria-hidden="true" />
      )}
      <div className="outbox-banner-text">
        <strong>{title}</strong>
        <span>{state.kind === 'failed' ? state.message : KEPT_ON_DEVICE_TEXT}</span>
      </div>
      {state.kind !== 'sending' && (
        <div className="outbox-banner-actions">
          <Button onClick={onRetry}>{RETRY_TEXT}</Button>
          <Button variant="secondary" onClick={onEdit}>
            {EDIT_TEXT}
          </Button>
        </div>
      )}
    </div>
  );
}
