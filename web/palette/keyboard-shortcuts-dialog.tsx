import { X } from 'lucide-react';
import { useId } from 'react';
import { useModalDialog } from '../kit';
import { setShortcutsOpen } from '../kit/workspace-store';
import { isBackdropClick } from './backdrop';
import { KEYBOARD_SHORTCUTS } from './keyboard-shortcuts';
import './command.css';

export const SHORTCUTS_TEXTS = { title: 'Klaviatura yorliqlari', close: 'Yopish' } as const;

/** The client's keyboard shortcuts by section; mounted while `shortcutsOpen` is true. */
export default function KeyboardShortcutsDialog() {
  const { dialogRef, close } = useModalDialog(() => {
    setShortcutsOpen(false);
  });
  const titleId = useId();
  return (
    <dialog
      ref={dialogRef}
      className="message-action-dialog keyboard-shortcuts"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClick={(event) => {
        if (isBackdropClick(event)) close();
      }}
    >
      <div className="keyboard-shortcuts-header">
        <h2 id={titleId} className="message-action-dialog-title">
          {SHORTCUTS_TEXTS.title}
        </h2>
        <button
          type="button"
          className="icon-button icon-button-sm"
          aria-label={SHORTCUTS_TEXTS.close}
          title={SHORTCUTS_TEXTS.close}
          onClick={close}
        >
          <X aria-hidden="true" />
        </button>
      </div>
      <div className="keyboard-shortcuts-body">
        {KEYBOARD_SHORTCUTS.map(({ section, entries }) => (
          <section key={section}>
            <h3>{section}</h3>
            <dl>
              {entries.map(({ label, keys }) => (
                <div key={label} className="keyboard-shortcut">
                  <dt>{label}</dt>
                  <dd>
                    {keys.map((cap) => (
                      <kbd key={cap}>{cap}</kbd>
                    ))}
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </dialog>
  );
}
