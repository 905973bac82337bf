// The set-up and helpers the message row's test files share: one row drawn with a plain editor
// standing in for the rich one, under a fake service and a stored session.
import { cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { installSignedInService, type FakeService } from '../../service/fake-service.test-support';
import { clearStoredSession } from '../../service/session-bridge';
import { message, renderWithQueries } from '../cards/cards.test-support';
import { MessageEditorProvider, type MessageEditorProps } from './message-editor-slot';
import { MessageItem, type MessageItemProps } from './message-item';

export const SENT_AT = Date.parse('2024-02-29T10:00:00Z');

/** Runs every test of the file under dialogs, a fake service that fails unless told otherwise and
 * a stored session; `installed` receives each test's service. */
export function setUpMessageItemTests(installed: (service: FakeService) => void = () => undefined) {
  beforeEach(async () => {
    installDialogSupport();
    installed(await installSignedInService());
  });

  afterEach(async () => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
    await clearStoredSession();
  });
}

/** A plain editor standing in for the rich one: a text box that reports every change. */
function FakeEditor({ body, label, disabled, onChange, onSubmit, onEscape }: MessageEditorProps) {
  return (
    <textarea
      aria-label={label}
      defaultValue={body}
      disabled={disabled}
      onChange={(event) => onChange?.({ body: event.target.value, format: null })}
      onKeyDown={(event) => {
        if (event.key === 'Escape') onEscape?.();
        if (event.key === 'Enter' && event.ctrlKey) {
          onSubmit?.({ body: event.currentTarget.value, format: null });
        }
      }}
    />
  );
}

/** Draws one row; unless `pointed` is false the pointer has entered it, so its toolbar is drawn. */
export function draw(
  fields: Record<string, unknown> = {},
  props: Partial<MessageItemProps> = {},
  pointed = true,
) {
  const shown = message(fields);
  const handlers = { onReply: vi.fn(), onThread: vi.fn() };
  const rendered = renderWithQueries(
    <MessageEditorProvider editor={(editorProps) => <FakeEditor {...editorProps} />}>
      <MessageItem
        message={shown}
        own={shown.viewer.isAuthor}
        compact={false}
        endsGroup
        {...handlers}
        {...props}
      />
    </MessageEditorProvider>,
  );
  const row = rendered.container.querySelector<HTMLElement>('[data-message-id]');
  if (row === null) throw new Error('no row drawn');
  if (pointed) fireEvent.pointerEnter(row);
  return { ...rendered, ...handlers, row };
}

export const toolbarLabels = (row: HTMLElement) =>
  [
    ...row.querySelectorAll('.message-hover-actions > * button, .message-hover-actions > button'),
  ].map((button) => button.getAttribute('aria-label'));

export const OTHERS = { viewer: { isAuthor: false, canDelete: false } };
