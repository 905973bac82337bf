import { LogOut } from 'lucide-react';
import { useState } from 'react';
import { toast } from 'sonner';
import { useSessionStore } from '../../service/session-store';
import { signOut } from '../../service/sign-out';
import { BrandMark, Button, StandaloneWindowChrome } from '../kit';
import '../startup/startup.css';

export const SIGN_OUT_LABEL = 'Hisobdan chiqish';
export const SIGNING_OUT_LABEL = 'Chiqilmoqda…';
export const SIGN_OUT_FAILED_TEXT = "Sessiyani qurilmadan o'chirib bo'lmadi";

/** Stands where the desktop application goes: who is signed in, and the way out. */
export function SignedInPlaceholder() {
  const displayName = useSessionStore((state) => state.viewer?.displayName ?? 'Tavlo');
  const [busy, setBusy] = useState(false);

  const leave = () => {
    setBusy(true);
    signOut().catch(() => {
      setBusy(false);
      toast.error(SIGN_OUT_FAILED_TEXT);
    });
  };

  return (
    <main className="offline-screen signed-in-placeholder">
      <StandaloneWindowChrome />
      <div className="offline-content">
        <header className="brand-lockup">
          <BrandMark size={44} />
          <h1 className="offline-title">{displayName}</h1>
        </header>
        <div className="offline-actions">
          <Button variant="secondary" disabled={busy} onClick={leave}>
            <LogOut size={17} aria-hidden="true" />
            {busy ? SIGNING_OUT_LABEL : SIGN_OUT_LABEL}
          </Button>
        </div>
      </div>
    </main>
  );
}
