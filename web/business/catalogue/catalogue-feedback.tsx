// The status line of one catalogue record while its change is saved, failed or retried.
import { Button } from '../../kit';
import { RETRY_TEXT } from '../shared/business-load-error';
import type { CatalogueChangeInput, CatalogueOutcome } from './catalogue-changes';
import type { TrackedOutcome } from '../shared/tracked-change';

export const FEEDBACK_TEXTS = {
  saving: 'Saqlanmoqda…',
  removing: 'Olib tashlanmoqda…',
  failed: 'Saqlanmadi.',
  removed: 'Olib tashlandi.',
  deactivated: 'Faolsizlantirildi. Mavjud bandlovlar saqlandi.',
  saved: 'Saqlandi.',
} as const;

export interface CatalogueFeedbackProps {
  readonly change: TrackedOutcome<CatalogueChangeInput, CatalogueOutcome> | undefined;
  /** The change itself or the record's edit dialog is saving. */
  readonly pending: boolean;
  readonly name: string;
  readonly retry: () => void;
}

/** The text of a record's status line; null when there is nothing to say. */
export function catalogueFeedbackText(
  change: CatalogueFeedbackProps['change'],
  pending: boolean,
): string | null {
  if (pending) {
    if (change?.status !== 'pending') return FEEDBACK_TEXTS.saving;
    return change.input.action === 'remove' ? FEEDBACK_TEXTS.removing : FEEDBACK_TEXTS.saving;
  }
  if (change === undefined) return null;
  switch (change.status) {
    case 'error':
      return FEEDBACK_TEXTS.failed;
    case 'success':
      if (change.data?.kind === 'removed')
        return change.data.deleted ? FEEDBACK_TEXTS.removed : FEEDBACK_TEXTS.deactivated;
      return FEEDBACK_TEXTS.saved;
    case 'idle':
    case 'pending':
      return null;
  }
}

export function CatalogueFeedback({ change, pending, name, retry }: CatalogueFeedbackProps) {
  const text = catalogueFeedbackText(change, pending);
  const failed = !pending && change?.status === 'error';
  if (failed) {
    return (
      <div className="catalog-feedback" role="alert">
        {text}{' '}
        <Button
          variant="ghost"
          data-operation-action="retry"
          aria-label={`${name}: qayta urinish`}
          onClick={retry}
        >
          {RETRY_TEXT}
        </Button>
      </div>
    );
  }
  return (
    <p className="catalog-feedback" role="status">
      {text}
    </p>
  );
}
