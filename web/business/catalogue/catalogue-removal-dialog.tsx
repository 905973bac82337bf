// The confirmation that removes a service or a team member from the catalogue.
import { useId, useRef, useState } from 'react';
import type { Business } from '../../service/types';
import { Button, DIALOG_AUTOFOCUS_ATTRIBUTE, useModalDialog } from '../../kit';
import { BusinessFormFeedback } from '../shared/business-form-feedback';
import { CANCEL_TEXT, CLOSE_TEXT, CatalogueDialogFrame } from '../shared/catalogue-dialog-frame';
import { recordKey, useCatalogueChanges, type CatalogueKind } from './catalogue-changes';
import type { OperationFinisher } from '../shared/operation-focus';

export const REMOVAL_FAILED = "Olib tashlanmadi. Qayta urinib ko'ring.";

export interface CatalogueRemovalDialogProps {
  readonly business: Business;
  readonly kind: CatalogueKind;
  readonly record: { readonly id: string; readonly name: string };
  /** Begins the removal's focus operation inside the given dialog. */
  readonly beginFocus: (dialog: HTMLElement | null) => OperationFinisher;
  readonly onClose: () => void;
}

export function CatalogueRemovalDialog({
  business,
  kind,
  record,
  beginFocus,
  onClose,
}: CatalogueRemovalDialogProps) {
  const { dialogRef, close } = useModalDialog(onClose);
  const changes = useCatalogueChanges(business);
  const [openedAt] = useState(() => Date.now());
  const cancelRef = useRef<HTMLButtonElement>(null);
  const ids = useId();
  const change = changes.latest.get(recordKey(kind, record.id));
  // Only a removal started from this opening speaks here.
  const mine =
    change !== undefined && change.input.action === 'remove' && change.submittedAt >= openedAt;
  const removing = mine && change.status === 'pending';
  const failed = mine && change.status === 'error';
  const services = kind === 'services';

  const confirm = () => {
    cancelRef.current?.focus();
    changes.run(
      { kind, id: record.id, action: 'remove' },
      () => beginFocus(dialogRef.current),
      close,
    );
  };

  return (
    <CatalogueDialogFrame
      dialogRef={dialogRef}
      className="catalog-removal"
      label={services ? 'Xizmatni olib tashlash' : "Jamoa a'zosini olib tashlash"}
      eyebrow="OLIB TASHLASH"
      title={record.name}
      describedBy={`${ids}-text`}
      close={close}
    >
      <div id={`${ids}-text`} className="catalog-removal-text">
        <p>
          {services
            ? 'Xizmat katalogdan olib tashlanadi.'
            : "A'zo jamoa ro'yxatidan olib tashlanadi."}{' '}
          Bu amalni qaytarib bo'lmaydi.
        </p>
        <p>
          Agar bu yozuvga bog'liq bandlovlar bo'lsa, yozuv faolsizlantiriladi va yangi bandlovlar
          uchun yopiladi. Mavjud bandlovlar bekor qilinmaydi.
        </p>
      </div>
      <footer className="business-modal-footer">
        <BusinessFormFeedback pending={removing} error={failed ? REMOVAL_FAILED : null} />
        <Button
          ref={cancelRef}
          variant="secondary"
          {...{ [DIALOG_AUTOFOCUS_ATTRIBUTE]: '' }}
          onClick={close}
        >
          {removing ? CLOSE_TEXT : CANCEL_TEXT}
        </Button>
        <Button
          variant="danger"
          data-operation-action="remove"
          disabled={removing}
          onClick={confirm}
        >
          {removing ? 'Olib tashlanmoqda…' : 'Olib tashlash'}
        </Button>
      </footer>
    </CatalogueDialogFrame>
  );
}
