// Forwarding a message into another conversation, or reporting it to the moderators. Each
// opening is a fresh dialog, so a reopened one starts empty.
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { toast } from 'sonner';
import { errorMessage } from '../../service/api-error';
import { listShareTargets, reportMessage } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { Message } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import {
  Button,
  conversationAvatarUrl,
  conversationTitle,
  DIALOG_AUTOFOCUS_ATTRIBUTE,
  useModalDialog,
  useSettledValue,
} from '../../kit';
import { outcomeUnknown } from '../../service/write-outcome';
import { forwardOnce, type MessageActionDialogProps } from '../message-item';
import {
  DEFAULT_REPORT_REASON,
  isReportReason,
  REPORT_NOTE_MAX,
  REPORT_REASONS,
  reportRequest,
  type ReportReason,
} from './report-reasons';
import './message-actions.css';

export const FORWARD_TITLE = "Xabarni yo'naltirish";
export const REPORT_TITLE = 'Xabar ustidan shikoyat';
export const CLOSE_LABEL = 'Yopish';
export const TARGET_SEARCH_LABEL = 'Suhbatni qidirish';
export const TARGETS_LOADING_TEXT = 'Suhbatlar yuklanmoqda…';
export const NO_TARGET_TEXT = 'Suhbat topilmadi.';
export const FORWARDING_TEXT = "Xabar yo'naltirilmoqda…";
export const FORWARDED_TEXT = "Xabar yo'naltirildi";
export const RETRY_TEXT = 'Qayta urinish';
export const REASON_LABEL = 'Sabab';
export const NOTE_LABEL = 'Izoh (ixtiyoriy)';
export const CANCEL_TEXT = 'Bekor qilish';
export const SEND_TEXT = 'Yuborish';
export const SENDING_TEXT = 'Yuborilmoqda…';
export const REPORTED_TEXT = 'Shikoyat yuborildi';
export const REPORT_MAY_HAVE_LANDED_TEXT =
  "Avvalgi shikoyat yetib borgan bo'lishi mumkin. Yana yuborilsinmi?";
export const SEND_AGAIN_TEXT = 'Baribir yuborish';
/** Quiet time after the last key before the targets are asked for. */
export const TARGET_SETTLE_MS = 250;

export function MessageActionDialog({ message, kind, refresh, onClose }: MessageActionDialogProps) {
  const { dialogRef, close } = useModalDialog(onClose);
  const titleId = `message-action-title-${message.id}`;
  const title = kind === 'forward' ? FORWARD_TITLE : REPORT_TITLE;
  let body: ReactNode;
  switch (kind) {
    case 'forward':
      body = <ForwardBody message={message} refresh={refresh} close={close} />;
      break;
    case 'report':
      body = <ReportBody message={message} close={close} />;
      break;
  }
  return createPortal(
    <dialog
      ref={dialogRef}
      className="message-action-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClick={(event) => {
        // A press on the backdrop lands on the dialog element itself.
        if (event.target === event.currentTarget) close();
      }}
    >
      <header className="message-action-header">
        <h2 id={titleId}>{title}</h2>
        <button
          type="button"
          className="message-action-close"
          aria-label={CLOSE_LABEL}
          onClick={close}
        >
          ×
        </button>
      </header>
      {body}
    </dialog>,
    document.body,
  );
}

function ForwardBody({
  message,
  refresh,
  close,
}: {
  readonly message: Message;
  readonly refresh: () => void;
  readonly close: () => void;
}) {
  const [text, setText] = useState('');
  const settled = useSettledValue(text.trim(), TARGET_SETTLE_MS);
  const typing = text.trim() !== settled;
  const targets = useQuery({
    queryKey: queryKeys.shareTargets.of(settled),
    queryFn: ({ signal }) => listShareTargets(settled, signal),
  });
  const forward = useMutation({
    mutationFn: (conversationId: string) => forwardOnce(message, conversationId),
    onSuccess: () => {
      toast.success(FORWARDED_TEXT);
      close();
      refresh();
    },
  });
  const busy = forward.isPending;

  let list: ReactNode;
  if (typing || targets.isPending) {
    list = (
      <p className="message-action-state" role="status">
        {TARGETS_LOADING_TEXT}
      </p>
    );
  } else if (targets.isError) {
    list = (
      <div className="message-action-error" role="alert">
        <span>{errorMessage(targets.error)}</span>
        <button
          type="button"
          onClick={() => {
            void targets.refetch();
          }}
        >
          {RETRY_TEXT}
        </button>
      </div>
    );
  } else if (targets.data.items.length === 0) {
    list = <p className="message-action-state">{NO_TARGET_TEXT}</p>;
  } else {
    list = targets.data.items.map(({ conversation }) => (
      <button
        key={conversation.id}
        type="button"
        className="message-action-target"
        disabled={busy}
        onClick={() => {
          forward.mutate(conversation.id);
        }}
      >
        <Avatar
          size="sm"
          src={conversationAvatarUrl(conversation)}
          name={conversationTitle(conversation)}
        />
        <span>{conversationTitle(conversation)}</span>
      </button>
    ));
  }

  return (
    <div className="message-action-body">
      <input
        type="search"
        className="message-action-search"
        {...{ [DIALOG_AUTOFOCUS_ATTRIBUTE]: '' }}
        value={text}
        placeholder={TARGET_SEARCH_LABEL}
        aria-label={TARGET_SEARCH_LABEL}
        disabled={busy}
        onChange={(event) => {
          setText(event.target.value);
        }}
      />
      <div className="message-action-targets">{list}</div>
      {busy && (
        <p className="message-action-state" role="status">
          {FORWARDING_TEXT}
        </p>
      )}
      {forward.isError && (
        <p className="message-action-error" role="alert">
          {errorMessage(forward.error)}
        </p>
      )}
    </div>
  );
}

// The messages whose last report may have reached the service without an answer, for the page's
// life. A report takes no key and the reporter cannot read reports back, so nothing can be looked
// up: the next send asks first.
const reportsMaybeSent = new Set<string>();

function ReportBody({ message, close }: { readonly message: Message; readonly close: () => void }) {
  const [reason, setReason] = useState<ReportReason>(DEFAULT_REPORT_REASON);
  const [note, setNote] = useState('');
  const [askingAgain, setAskingAgain] = useState(false);
  const report = useMutation({
    mutationFn: () => {
      const request = reportRequest(reason, note);
      return reportMessage(message.id, request.reason, request.description);
    },
    onSuccess: () => {
      reportsMaybeSent.delete(message.id);
      toast.success(REPORTED_TEXT);
      close();
    },
    onError: (failure) => {
      if (outcomeUnknown(failure)) reportsMaybeSent.add(message.id);
      else reportsMaybeSent.delete(message.id);
    },
  });
  const busy = report.isPending;
  const submit = () => {
    if (busy) return;
    if (reportsMaybeSent.has(message.id) && !askingAgain) {
      setAskingAgain(true);
      return;
    }
    setAskingAgain(false);
    report.mutate();
  };
  const reasonId = `message-report-reason-${message.id}`;
  const noteId = `message-report-note-${message.id}`;

  return (
    <form
      className="message-action-body"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <label htmlFor={reasonId}>{REASON_LABEL}</label>
      <select
        id={reasonId}
        {...{ [DIALOG_AUTOFOCUS_ATTRIBUTE]: '' }}
        value={reason}
        disabled={busy}
        onChange={(event) => {
          if (isReportReason(event.target.value)) setReason(event.target.value);
        }}
      >
        {REPORT_REASONS.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <label htmlFor={noteId}>{NOTE_LABEL}</label>
      <textarea
        id={noteId}
        value={note}
        maxLength={REPORT_NOTE_MAX}
        rows={4}
        disabled={busy}
        onChange={(event) => {
          setNote(event.target.value.slice(0, REPORT_NOTE_MAX));
        }}
      />
      {askingAgain ? (
        <p className="message-action-error" role="alert">
          {REPORT_MAY_HAVE_LANDED_TEXT}
        </p>
      ) : (
        report.isError && (
          <p className="message-action-error" role="alert">
            {errorMessage(report.error)}
          </p>
        )
      )}
      <footer className="message-action-footer">
        <Button variant="secondary" onClick={close}>
          {CANCEL_TEXT}
        </Button>
        <Button type="submit" disabled={busy}>
          {busy ? SENDING_TEXT : askingAgain ? SEND_AGAIN_TEXT : SEND_TEXT}
        </Button>
      </footer>
    </form>
  );
}
