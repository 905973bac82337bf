import { Suspense, useState } from 'react';
import { Button } from '../../kit';
import type { FormattedBody } from '../rich-text';
import { useMessageEditor } from './message-editor-slot';

export const EDIT_LABEL = 'Xabarni tahrirlash';
export const MESSAGE_BODY_MAX_UNITS = 4096;
const EDIT_HINT = 'Esc bekor qiladi • Ctrl+Enter saqlaydi';

/** Whether a body may be saved at all (the service refuses empty and over-long ones). */
export function isSavableBody(body: string): boolean {
  return body.trim() !== '' && body.length <= MESSAGE_BODY_MAX_UNITS;
}

function EditorLoading() {
  return (
    <div className="rich-editor-loading" role="status" aria-busy="true" aria-label={EDIT_LABEL} />
  );
}

export interface MessageEditFormProps {
  readonly initial: FormattedBody;
  readonly pending: boolean;
  readonly error: string | null;
  readonly onSave: (content: FormattedBody) => void;
  readonly onCancel: () => void;
}

export function MessageEditForm({
  initial,
  pending,
  error,
  onSave,
  onCancel,
}: MessageEditFormProps) {
  const renderEditor = useMessageEditor();
  const [content, setContent] = useState(initial);
  const canSave = !pending && isSavableBody(content.body);

  const save = (submitted: FormattedBody) => {
    if (pending || !isSavableBody(submitted.body)) return;
    onSave(submitted);
  };

  return (
    <div className="message-edit-form">
      <Suspense fallback={<EditorLoading />}>
        {renderEditor === null ? (
          <EditorLoading />
        ) : (
          renderEditor({
            body: initial.body,
            format: initial.format,
            expanded: true,
            disabled: pending,
            label: EDIT_LABEL,
            autoFocus: true,
            onChange: setContent,
            onSubmit: save,
            onEscape: onCancel,
          })
        )}
      </Suspense>
      {error !== null ? (
        <p className="message-edit-hint message-edit-error" role="alert">
          {error}
        </p>
      ) : (
        <p className="message-edit-hint">{EDIT_HINT}</p>
      )}
      <div className="message-edit-actions">
        <Button variant="secondary" onClick={onCancel}>
          Bekor qilish
        </Button>
        <Button
          variant="primary"
          disabled={!canSave}
          onClick={() => {
            save(content);
          }}
        >
          Saqlash
        </Button>
      </div>
    </div>
  );
}
