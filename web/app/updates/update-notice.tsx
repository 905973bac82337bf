import { CircleCheck, Download, LoaderCircle, RefreshCw, ShieldCheck, X } from 'lucide-react';
import { useEffect, useId, type ReactNode } from 'react';
import { Button } from '../../kit';
import {
  checkForUpdates,
  dismissUpdateNotice,
  installUpdate,
  useUpdateStore,
  type UpdateFailure,
  type UpdateState,
} from './update-store';
import './updates.css';

export const FIRST_CHECK_DELAY_MS = 4_000;
export const CHECK_INTERVAL_MS = 14_400_000;

export const DEFAULT_NOTES_TEXT = 'Yangi imkoniyatlar va barqarorlik yaxshilanishlari mavjud.';
export const UPDATE_LABEL = 'Yangilash';
export const KEEP_OPEN_TEXT = 'Ilovani yopmang. Jarayon tugagach Tavlo qayta ochiladi.';
export const INSTALLING_TITLE = "Yangilanish o'rnatilmoqda";
export const CURRENT_TITLE = 'Tavlo yangilangan';
export const CURRENT_TEXT = "Siz eng so'nggi xavfsiz versiyadan foydalanyapsiz.";
export const CHECK_FAILED_TITLE = 'Yangilanish tekshirilmadi';
export const INSTALL_FAILED_TITLE = "Yangilanish o'rnatilmadi";
export const RETRY_LABEL = 'Qayta urinish';
export const DISMISS_LABEL = 'Yopish';
/** The bar's fill while the download's size is unknown. */
export const UNKNOWN_PROGRESS_PERCENT = 12;

export function availableTitle(version: string | null): string {
  return `Tavlo ${version ?? ''} tayyor`;
}

export function downloadingTitle(progress: number | null): string {
  return progress === null ? 'Yangilanish yuklanmoqda' : `Yangilanish yuklanmoqda · ${progress}%`;
}

function failureTitle(failure: UpdateFailure | null): string {
  return failure === 'install' ? INSTALL_FAILED_TITLE : CHECK_FAILED_TITLE;
}

/** Whether the card shows: not while nothing is known, nor after an automatic check found nothing. */
export function isNoticeShown({ status, manualCheck }: UpdateState): boolean {
  switch (status) {
    case 'idle':
    case 'checking':
      return false;
    case 'current':
      return manualCheck;
    case 'available':
    case 'downloading':
    case 'installing':
    case 'error':
      return true;
  }
}

interface CardContent {
  readonly icon: ReactNode;
  readonly title: string;
  readonly text: string;
  readonly primary?: {
    readonly label: string;
    readonly icon?: ReactNode;
    readonly run: () => void;
  };
  readonly dismissible: boolean;
}

const spinner = <LoaderCircle size={18} className="spin" aria-hidden="true" />;

function cardContent(state: UpdateState): CardContent {
  switch (state.status) {
    case 'available':
      return {
        icon: <Download size={18} aria-hidden="true" />,
        title: availableTitle(state.version),
        text: state.notes ?? DEFAULT_NOTES_TEXT,
        primary: {
          label: UPDATE_LABEL,
          icon: <ShieldCheck size={16} aria-hidden="true" />,
          run: () => {
            void installUpdate();
          },
        },
        dismissible: true,
      };
    case 'downloading':
      return {
        icon: spinner,
        title: downloadingTitle(state.progress),
        text: KEEP_OPEN_TEXT,
        dismissible: false,
      };
    case 'installing':
      return { icon: spinner, title: INSTALLING_TITLE, text: KEEP_OPEN_TEXT, dismissible: false };
    case 'error':
      return {
        icon: <RefreshCw size={18} aria-hidden="true" />,
        title: failureTitle(state.failure),
        text: state.error ?? '',
        // Retrying cannot help where there is no updater at all.
        primary:
          state.failure === 'unsupported'
            ? undefined
            : {
                label: RETRY_LABEL,
                run: () => {
                  void checkForUpdates({ manual: true });
                },
              },
        dismissible: true,
      };
    case 'idle':
    case 'checking':
    case 'current':
      return {
        icon: <CircleCheck size={18} aria-hidden="true" />,
        title: CURRENT_TITLE,
        text: CURRENT_TEXT,
        dismissible: true,
      };
  }
}

function ProgressBar({ progress, labelId }: { progress: number | null; labelId: string }) {
  const fill = progress ?? UNKNOWN_PROGRESS_PERCENT;
  return (
    <div
      className="update-progress"
      role="progressbar"
      aria-labelledby={labelId}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={progress ?? undefined}
    >
      <span className="update-progress-fill" style={{ width: `${fill}%` }} />
    </div>
  );
}

function UpdateCard({ state }: { state: UpdateState }) {
  const titleId = useId();
  const content = cardContent(state);
  const busy = state.status === 'downloading' || state.status === 'installing';
  return (
    <section className={`update-notice update-${state.status}`} aria-labelledby={titleId}>
      <span className="update-icon">{content.icon}</span>
      <div className="update-copy">
        <strong id={titleId} className="update-title">
          {content.title}
        </strong>
        <p className="update-text">{content.text}</p>
        {busy && <ProgressBar progress={state.progress} labelId={titleId} />}
        {content.primary && (
          <div className="update-actions">
            <Button className="update-primary" onClick={content.primary.run}>
              {content.primary.icon}
              {content.primary.label}
            </Button>
          </div>
        )}
      </div>
      {content.dismissible && (
        <button
          type="button"
          className="update-dismiss"
          aria-label={DISMISS_LABEL}
          title={DISMISS_LABEL}
          onClick={dismissUpdateNotice}
        >
          <X size={16} aria-hidden="true" />
        </button>
      )}
    </section>
  );
}

/**
 * Checks for updates 4 seconds after it starts, then every 4 hours and whenever the page becomes
 * visible, and shows what the update flow has to say in a card at the bottom right.
 */
export function UpdateNotice() {
  const state = useUpdateStore((current) => current);

  useEffect(() => {
    const check = () => {
      void checkForUpdates();
    };
    const first = window.setTimeout(check, FIRST_CHECK_DELAY_MS);
    const every = window.setInterval(check, CHECK_INTERVAL_MS);
    const onVisibility = () => {
      if (document.visibilityState === 'visible') check();
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(every);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);

  // The live region stays in the document so the card's arrival is announced.
  return (
    <div className="update-notice-region" role="status" aria-live="polite">
      {isNoticeShown(state) && <UpdateCard state={state} />}
    </div>
  );
}
