// A failed load in the business hub, with its retry.
import { Button } from '../../kit';

export const RETRY_TEXT = 'Qayta urinish';
export const LOADING_TEXT = 'Yuklanmoqda…';

export interface BusinessLoadErrorProps {
  readonly message: string;
  readonly pending: boolean;
  readonly retry: () => void;
  readonly id?: string;
}

/** A failed load with its retry. */
export function BusinessLoadError({
  message,
  pending,
  retry,
  id = 'load-error',
}: BusinessLoadErrorProps) {
  return (
    <div
      className="business-load-error"
      data-operation-id={id}
      tabIndex={-1}
      role="group"
      aria-label={message}
    >
      <p role="alert">{message}</p>
      <Button variant="secondary" data-operation-action="retry" disabled={pending} onClick={retry}>
        {pending ? LOADING_TEXT : RETRY_TEXT}
      </Button>
    </div>
  );
}
