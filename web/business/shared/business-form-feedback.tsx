// The status line of a business dialog's footer: saving, or why it failed.
import { useLayoutEffect, useRef } from 'react';

export const SAVING_TEXT = 'Saqlanmoqda…';

export interface BusinessFormFeedbackProps {
  readonly pending: boolean;
  readonly error?: string | null;
}

/** The status line of a dialog's footer. */
export function BusinessFormFeedback({ pending, error = null }: BusinessFormFeedbackProps) {
  const ref = useRef<HTMLParagraphElement>(null);
  const hasError = error !== null && error !== '';

  useLayoutEffect(() => {
    const element = ref.current;
    if (element === null || (!pending && !hasError)) return;
    const dialog = element.closest('dialog');
    const active = document.activeElement;
    // Only when focus was lost (the pressed button turned disabled), never taken from a field.
    if (dialog?.open === true && (active === null || active === document.body)) {
      element.focus({ preventScroll: true });
    }
  }, [pending, hasError, error]);

  return (
    <p
      ref={ref}
      tabIndex={-1}
      className="business-form-feedback"
      role={hasError && !pending ? 'alert' : 'status'}
    >
      {pending ? SAVING_TEXT : hasError ? error : null}
    </p>
  );
}
