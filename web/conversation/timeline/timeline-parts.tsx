// The pieces around the list: its header (older pages or the beginning) and the dividers.
import { uz } from 'date-fns/locale';
import { LoaderCircle } from 'lucide-react';
import { formatServiceTime } from '../../kit';

export const HISTORY_LOADING_TEXT = 'Eski xabarlar yuklanmoqda…';
export const HISTORY_FAILED_TEXT = 'Eski xabarlar yuklanmadi.';
export const HISTORY_RETRY_TEXT = 'Qayta urinish';
export const HISTORY_LOAD_TEXT = 'Oldingi xabarlarni yuklash';
export const UNREAD_DIVIDER_TEXT = 'Yangi xabarlar';

export interface TimelineHistoryContext {
  readonly contextMode: boolean;
  readonly loading: boolean;
  readonly hasMore: boolean;
  readonly failed: boolean;
  readonly load: () => void;
}

export function TimelineHistoryHeader({ context }: { readonly context?: TimelineHistoryContext }) {
  if (context === undefined || context.contextMode) return null;
  if (!context.hasMore) return <ConversationBeginning />;
  return (
    <div className="history-loader">
      {context.loading ? (
        <>
          {/* A plain drawn spinner: the kit's first spinner adds style sheets to the document
              in the middle of a scroll, and the whole page's style is worked out again. */}
          <LoaderCircle className="history-loader-spinner" size={20} aria-hidden="true" />
          <span role="status">{HISTORY_LOADING_TEXT}</span>
        </>
      ) : (
        <>
          {context.failed && <p role="alert">{HISTORY_FAILED_TEXT}</p>}
          <button type="button" className="history-load-button" onClick={context.load}>
            {context.failed ? HISTORY_RETRY_TEXT : HISTORY_LOAD_TEXT}
          </button>
        </>
      )}
    </div>
  );
}

export function ConversationBeginning() {
  return (
    <div className="conversation-beginning">
      <span className="conversation-beginning-wave" aria-hidden="true">
        👋
      </span>
      <strong>Suhbat shu yerdan boshlangan</strong>
      <span>Yaxshi suhbatlar kichik salomdan boshlanadi.</span>
    </div>
  );
}

/** "13 Dekabr, Yakshanba": the day a divider stands for, in Uzbek; empty for no time. */
export function formatDayDivider(time: string): string {
  return formatServiceTime(time, 'd MMMM, EEEE', { locale: uz });
}

export function DayDivider({ time }: { readonly time: string }) {
  const day = formatDayDivider(time);
  // A message without a readable time starts no day of its own.
  if (day === '') return null;
  return (
    <div className="date-divider" role="separator">
      <span>{day}</span>
    </div>
  );
}

export function UnreadDivider() {
  return (
    <div className="unread-divider" role="separator">
      <span>{UNREAD_DIVIDER_TEXT}</span>
    </div>
  );
}
