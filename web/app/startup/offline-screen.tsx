import { RefreshCw, WifiOff } from 'lucide-react';
import { Button, StandaloneWindowChrome } from '../../kit';
import './startup.css';

export const OFFLINE_TITLE = "Tavloga ulanib bo'lmadi";
export const OFFLINE_TEXT = "Sessiyangiz xavfsiz saqlandi. Internet qaytgach yana urinib ko'ring.";
export const RECONNECT_LABEL = 'Qayta ulanish';
export const OTHER_ACCOUNT_LABEL = 'Boshqa akkaunt bilan kirish';

export interface OfflineScreenProps {
  readonly onRetry: () => void;
  readonly onSignOut: () => void;
}

/** The service could not be reached at start-up; the stored session is kept. */
export function OfflineScreen({ onRetry, onSignOut }: OfflineScreenProps) {
  return (
    <main className="offline-screen">
      <StandaloneWindowChrome />
      <div className="offline-content">
        <span className="offline-icon">
          <WifiOff size={30} aria-hidden="true" />
        </span>
        <h1 className="offline-title">{OFFLINE_TITLE}</h1>
        <p className="offline-text">{OFFLINE_TEXT}</p>
        <div className="offline-actions">
          <Button onClick={onRetry}>
            <RefreshCw size={17} aria-hidden="true" />
            {RECONNECT_LABEL}
          </Button>
          <Button variant="ghost" className="offline-signout" onClick={onSignOut}>
            {OTHER_ACCOUNT_LABEL}
          </Button>
        </div>
      </div>
    </main>
  );
}
