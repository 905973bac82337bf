import {
  useEffect,
  useId,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type SyntheticEvent,
} from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { deactivateAccount, deleteAccount } from '../service/endpoints';
import { resetQueryCache } from '../service/query-client';
import { clearStoredSession } from '../service/session-bridge';
import { sessionStore } from '../service/session-store';
import { Button, useModalDialog } from '../kit';
import { resetAccountState } from '../kit/workspace-store';
import { SettingsCard } from './settings-blocks';
import { settingsErrorText } from './settings-error-text';
import { DELETE_CONFIRMATION_WORD, deleteConfirmed } from './settings-status';

export type ClosureWay = 'deactivate' | 'delete';

export const ACCOUNT_CLOSED_TEXT = 'Hisob yopildi';
const RUNNING_TEXT = 'Bajarilmoqda…';

export interface AccountManagementSettingsProps {
  /** Opens the page's sign-out dialog; focus returns to the element that asked. */
  readonly onSignOut: (origin: HTMLElement) => void;
}

/**
 * Ends the closed account on this computer. The service already ended every session, so once it
 * confirmed, a vault that cannot be emptied does not keep the window signed in: the closure
 * would otherwise be offered again for an account that no longer exists.
 */
async function forgetClosedAccount(client: QueryClient): Promise<void> {
  let vaultError: unknown = null;
  try {
    await clearStoredSession();
  } catch (error) {
    vaultError = error;
  }
  resetQueryCache(client);
  resetAccountState();
  sessionStore.getState().setSignedOut();
  if (vaultError === null) toast.success(ACCOUNT_CLOSED_TEXT);
  else toast.error(settingsErrorText(vaultError));
}

function ClosureDialog({
  way,
  typed,
  onType,
  onClose,
}: {
  readonly way: ClosureWay;
  readonly typed: string;
  readonly onType: (text: string) => void;
  readonly onClose: () => void;
}) {
  const { dialogRef, close } = useModalDialog(onClose);
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const mounted = useRef(true);
  const ids = { title: useId(), text: useId(), field: useId() };
  const deleting = way === 'delete';

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const dismiss = () => {
    // Nothing dismisses the dialog while the request runs.
    if (!busyRef.current) close();
  };

  const confirm = async () => {
    if (busyRef.current || (deleting && !deleteConfirmed(typed))) return;
    dialogRef.current?.focus();
    busyRef.current = true;
    setBusy(true);
    try {
      await (deleting ? deleteAccount() : deactivateAccount());
    } catch (error) {
      toast.error(settingsErrorText(error));
      busyRef.current = false;
      if (mounted.current) setBusy(false);
      return;
    }
    await forgetClosedAccount(client);
    busyRef.current = false;
  };

  return (
    <dialog
      ref={dialogRef}
      className="message-action-dialog account-closure-dialog"
      aria-labelledby={ids.title}
      aria-describedby={ids.text}
      aria-busy={busy}
      tabIndex={-1}
      onKeyDown={(event: KeyboardEvent<HTMLDialogElement>) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        dismiss();
      }}
      onCancel={(event: SyntheticEvent<HTMLDialogElement>) => {
        event.preventDefault();
        dismiss();
      }}
      onClick={(event: MouseEvent<HTMLDialogElement>) => {
        if (event.target === event.currentTarget) dismiss();
      }}
    >
      <h2 id={ids.title} className="message-action-dialog-title">
        {deleting ? "Hisobni butunlay o'chirish" : 'Hisobni vaqtincha yashirish'}
      </h2>
      <p id={ids.text} className="message-action-dialog-description">
        {deleting
          ? "Bu amalni ortga qaytarib bo'lmaydi. Barcha qurilmalardan chiqasiz."
          : 'Profilingiz yashiriladi va barcha qurilmalardan chiqasiz. Shu raqam bilan qayta kirib tiklashingiz mumkin.'}
      </p>
      {deleting && (
        <div className="account-field">
          <label className="account-field-label account-closure-confirm-label" htmlFor={ids.field}>
            {`Tasdiqlash uchun ${DELETE_CONFIRMATION_WORD} deb yozing`}
          </label>
          <input
            id={ids.field}
            className="account-input"
            value={typed}
            autoComplete="off"
            spellCheck={false}
            readOnly={busy}
            onChange={(event) => {
              onType(event.currentTarget.value);
            }}
          />
        </div>
      )}
      <div className="message-action-dialog-footer">
        <Button
          variant="secondary"
          disabled={busy}
          {...(deleting ? {} : { 'data-dialog-autofocus': '' })}
          onClick={dismiss}
        >
          Bekor qilish
        </Button>
        <Button
          variant="danger"
          disabled={busy || (deleting && !deleteConfirmed(typed))}
          onClick={() => void confirm()}
        >
          {busy ? RUNNING_TEXT : deleting ? "Butunlay o'chirish" : 'Hisobni yashirish'}
        </Button>
      </div>
    </dialog>
  );
}

/** The section "Hisobni boshqarish": signing out here, hiding or deleting the account. */
export function AccountManagementSettings({ onSignOut }: AccountManagementSettingsProps) {
  const [way, setWay] = useState<ClosureWay | null>(null);
  const [typed, setTyped] = useState('');
  const origin = useRef<HTMLElement | null>(null);

  const choose = (chosen: ClosureWay, element: HTMLElement) => {
    origin.current = element;
    setTyped('');
    setWay(chosen);
  };

  return (
    <div className="account-settings-section">
      <SettingsCard title="Hisobdan chiqish" hint="Faqat shu kompyuterdagi sessiya yopiladi.">
        <Button
          variant="secondary"
          onClick={(event: MouseEvent<HTMLButtonElement>) => {
            onSignOut(event.currentTarget);
          }}
        >
          Hisobdan chiqish
        </Button>
      </SettingsCard>
      <SettingsCard
        title="Hisobni yopish"
        hint="Mobil ilovadagi kabi, vaqtincha yashirish yoki butunlay o'chirishni tanlang."
      >
        <div className="account-closure-grid">
          <div className="account-closure-choice">
            <strong>Vaqtincha yashirish</strong>
            <p>
              Profilingiz ko'rinmaydi. Kontent va yozishmalar saqlanadi. Shu raqam bilan qayta kirib
              tiklashingiz mumkin.
            </p>
            <Button
              variant="secondary"
              onClick={(event: MouseEvent<HTMLButtonElement>) => {
                choose('deactivate', event.currentTarget);
              }}
            >
              Hisobni yashirish
            </Button>
          </div>
          <div className="account-closure-choice">
            <strong>Butunlay o'chirish</strong>
            <p>
              Profil, postlar va e'lonlar yashiriladi. Hisobni tiklab bo'lmaydi; ayrim yozuvlar
              qonuniy muddat davomida saqlanishi mumkin.
            </p>
            <Button
              variant="danger"
              onClick={(event: MouseEvent<HTMLButtonElement>) => {
                choose('delete', event.currentTarget);
              }}
            >
              Hisobni o'chirish
            </Button>
          </div>
        </div>
      </SettingsCard>
      {way !== null && (
        <ClosureDialog
          way={way}
          typed={typed}
          onType={setTyped}
          onClose={() => {
            setWay(null);
            setTyped('');
            const element = origin.current;
            requestAnimationFrame(() => {
              element?.focus();
            });
          }}
        />
      )}
    </div>
  );
}
