import { Download, LoaderCircle, RefreshCw, ShieldCheck } from 'lucide-react';
import { useEffect, type ReactNode } from 'react';
import { openExternally } from '../../service/native/opener';
import { Button, StandaloneWindowChrome } from '../../kit';
import '../startup/startup.css';
import { checkForUpdates, installUpdate, useUpdateStore, type UpdateState } from './update-store';
import './updates.css';

export const REQUIRED_UPDATE_TITLE = 'Tavloni yangilash kerak';
export const DOWNLOAD_INSTALLER_LABEL = "O'rnatuvchini yuklab olish";
export const CHECKING_LABEL = 'Tekshirilmoqda…';
export const CHECK_AGAIN_LABEL = 'Qayta tekshirish';
export const INSTALLING_LABEL = "O'rnatilmoqda…";

export function requiredUpdateText(version: string): string {
  return `Xavfsiz davom etish uchun kamida ${version} versiyasini o'rnating.`;
}

export function installLabel(version: string | null): string {
  return `Tavlo ${version ?? ''} ni o'rnatish`;
}

export function downloadingLabel(progress: number | null): string {
  return progress === null ? 'Yuklanmoqda…' : `Yuklanmoqda · ${progress}%`;
}

function openInstallerLink(url: string): void {
  openExternally(url).catch(() => undefined);
}

export interface RequiredUpdateScreenProps {
  /** The lowest version the service still accepts. */
  readonly version: string;
  readonly downloadUrl: string | null;
}

type Action =
  | { readonly kind: 'install'; readonly label: string; readonly busy: boolean }
  | { readonly kind: 'download'; readonly url: string }
  | { readonly kind: 'checking' }
  | { readonly kind: 'check-again' };

function chooseAction(state: UpdateState, downloadUrl: string | null): Action {
  switch (state.status) {
    case 'available':
      return { kind: 'install', label: installLabel(state.version), busy: false };
    case 'downloading':
      return { kind: 'install', label: downloadingLabel(state.progress), busy: true };
    case 'installing':
      return { kind: 'install', label: INSTALLING_LABEL, busy: true };
    case 'idle':
    case 'checking':
    case 'current':
    case 'error':
      break;
  }
  if (downloadUrl !== null) return { kind: 'download', url: downloadUrl };
  return state.status === 'checking' ? { kind: 'checking' } : { kind: 'check-again' };
}

const spinner = <LoaderCircle size={17} className="spin" aria-hidden="true" />;

function ActionButton({ action }: { readonly action: Action }): ReactNode {
  switch (action.kind) {
    case 'install':
      return (
        <Button
          disabled={action.busy}
          onClick={() => {
            void installUpdate();
          }}
        >
          {action.busy ? spinner : <Download size={17} aria-hidden="true" />}
          {action.label}
        </Button>
      );
    case 'download':
      return (
        <Button
          onClick={() => {
            openInstallerLink(action.url);
          }}
        >
          <Download size={17} aria-hidden="true" />
          {DOWNLOAD_INSTALLER_LABEL}
        </Button>
      );
    case 'checking':
      return (
        <Button disabled>
          {spinner}
          {CHECKING_LABEL}
        </Button>
      );
    case 'check-again':
      return (
        <Button
          onClick={() => {
            void checkForUpdates({ manual: true });
          }}
        >
          <RefreshCw size={17} aria-hidden="true" />
          {CHECK_AGAIN_LABEL}
        </Button>
      );
  }
}

/** Blocks the window while the service requires a newer client, and offers the way there. */
export function RequiredUpdateScreen({ version, downloadUrl }: RequiredUpdateScreenProps) {
  const state = useUpdateStore((current) => current);

  useEffect(() => {
    void checkForUpdates({ manual: true });
  }, []);

  return (
    <main className="offline-screen update-required-screen">
      <StandaloneWindowChrome />
      <div className="offline-content">
        <span className="offline-icon">
          <ShieldCheck size={30} aria-hidden="true" />
        </span>
        <h1 className="offline-title">{REQUIRED_UPDATE_TITLE}</h1>
        <p className="offline-text">{requiredUpdateText(version)}</p>
        <div className="offline-actions">
          <ActionButton action={chooseAction(state, downloadUrl)} />
          <small className="update-required-error" role="status">
            {state.error}
          </small>
        </div>
      </div>
    </main>
  );
}
