import { LockKeyhole, RefreshCw } from 'lucide-react';
import { Button, StandaloneWindowChrome } from '../../kit';
import './startup.css';

export const VAULT_UNAVAILABLE_TITLE = "Sessiyani o'qib bo'lmadi";
export const VAULT_UNAVAILABLE_TEXT =
  "Tizimning parollar ombori qulflangan yoki javob bermayapti. Sessiyangiz saqlanib turibdi: omborni oching va qayta urinib ko'ring.";
export const RETRY_LABEL = 'Qayta urinish';

export interface VaultUnavailableScreenProps {
  readonly onRetry: () => void;
}

/**
 * The system's secret store could not be read at start-up (locked, or not running). The stored
 * session is kept; the retry reads it again.
 */
export function VaultUnavailableScreen({ onRetry }: VaultUnavailableScreenProps) {
  return (
    <main className="offline-screen vault-unavailable-screen">
      <StandaloneWindowChrome />
      <div className="offline-content">
        <span className="offline-icon">
          <LockKeyhole size={30} aria-hidden="true" />
        </span>
        <h1 className="offline-title">{VAULT_UNAVAILABLE_TITLE}</h1>
        <p className="offline-text">{VAULT_UNAVAILABLE_TEXT}</p>
        <div className="offline-actions">
          <Button onClick={onRetry}>
            <RefreshCw size={17} aria-hidden="true" />
            {RETRY_LABEL}
          </Button>
        </div>
      </div>
    </main>
  );
}
