// The row under the editor: the file chooser and attach button, the format toggle, the emoji
// button, the hint of the expanded composer (the passed limits in either state, announced when
// they change) and the send button.
import { Loader2, Paperclip, Send, Type } from 'lucide-react';
import { Fragment, useId, useState, type RefObject } from 'react';
import { EmojiButton } from '../../conversation';
import { IconButton, joinClassNames } from '../../kit';
import { ATTACHMENT_ACCEPT } from '../attachments/file-kinds';
import { COMPOSER_MEDIA_MAX } from '../drafts/composer-records';
import type { MessageFormat } from '../../service/types/message-format';
import {
  composerHint,
  passedLimitText,
  passedLimits,
  type LimitCount,
} from '../session/composer-rules';

export const ATTACH_LABEL = 'Rasm, audio yoki video biriktirish';
export const FORMAT_OPEN_LABEL = 'Xabarni formatlash';
export const FORMAT_CLOSE_LABEL = 'Formatlashni yopish';
export const SEND_LABEL = 'Yuborish';
export const SENDS_TEXT = ' yuboradi';
const FORMAT_SHORTCUT = 'Control+Shift+X';
const COUNTS_SEPARATOR = ' · ';

function LimitCounts({ counts }: { readonly counts: readonly LimitCount[] }) {
  return counts.map((limit, index) => (
    <Fragment key={limit.kind}>
      {index > 0 && COUNTS_SEPARATOR}
      <span className={joinClassNames(limit.over && 'composer-count-over')}>
        {limit.over ? passedLimitText(limit) : limit.text}
      </span>
    </Fragment>
  ));
}

const passedText = (passed: readonly LimitCount[]) =>
  passed.map(passedLimitText).join(COUNTS_SEPARATOR);

/**
 * The passed limits as a screen reader hears them: said again only when which limits are passed
 * changes, not at every key typed past one.
 */
function usePassedAnnouncement(passed: readonly LimitCount[]): string {
  const kinds = passed.map((limit) => limit.kind).join(' ');
  const [announced, setAnnounced] = useState({ kinds: '', text: '' });
  if (announced.kinds !== kinds) {
    const text = passedText(passed);
    setAnnounced({ kinds, text });
    return text;
  }
  return announced.text;
}

export interface ComposerToolsProps {
  readonly fileInput: RefObject<HTMLInputElement | null>;
  readonly attachButton: RefObject<HTMLButtonElement | null>;
  readonly bodyLength: number;
  readonly format: MessageFormat | null;
  readonly mediaCount: number;
  readonly expanded: boolean;
  /** Not ready, sending or with an outbox item. */
  readonly editorDisabled: boolean;
  /** The editor is disabled or an upload runs. */
  readonly blocked: boolean;
  readonly uploading: boolean;
  readonly sending: boolean;
  readonly sendEnabled: boolean;
  readonly onFiles: (files: readonly File[]) => void;
  readonly onToggleExpanded: () => void;
  readonly onEmoji: (emoji: string) => void;
  readonly onSend: () => void;
}

export function ComposerTools({
  fileInput,
  attachButton,
  bodyLength,
  format,
  mediaCount,
  expanded,
  editorDisabled,
  blocked,
  uploading,
  sending,
  sendEnabled,
  onFiles,
  onToggleExpanded,
  onEmoji,
  onSend,
}: ComposerToolsProps) {
  const hint = composerHint(bodyLength, format);
  const passed = passedLimits(hint);
  const announcement = usePassedAnnouncement(passed);
  // The refused Send names its reason to whoever reaches it, whatever the toolbar shows.
  const refusalId = useId();
  return (
    <div className="composer-tools">
      <input
        ref={fileInput}
        type="file"
        hidden
        multiple
        accept={ATTACHMENT_ACCEPT}
        onChange={(event) => {
          onFiles([...(event.currentTarget.files ?? [])]);
        }}
      />
      <IconButton
        ref={attachButton}
        label={ATTACH_LABEL}
        data-attachment-trigger=""
        disabled={blocked || mediaCount >= COMPOSER_MEDIA_MAX}
        onClick={() => fileInput.current?.click()}
      >
        {uploading ? (
          <Loader2 className="composer-spinner" size={18} aria-hidden="true" />
        ) : (
          <Paperclip size={18} aria-hidden="true" />
        )}
      </IconButton>
      <IconButton
        label={expanded ? FORMAT_CLOSE_LABEL : FORMAT_OPEN_LABEL}
        aria-pressed={expanded}
        aria-keyshortcuts={FORMAT_SHORTCUT}
        onClick={onToggleExpanded}
      >
        <Type size={18} aria-hidden="true" />
      </IconButton>
      <EmojiButton disabled={editorDisabled} onSelect={onEmoji} />
      {expanded ? (
        <span className="composer-hint">
          {hint.kind === 'counts' ? (
            <LimitCounts counts={hint.counts} />
          ) : (
            <>
              <kbd>Ctrl</kbd>
              <kbd>Enter</kbd>
              {SENDS_TEXT}
            </>
          )}
        </span>
      ) : (
        passed.length > 0 && (
          <span className="composer-hint">
            <LimitCounts counts={passed} />
          </span>
        )
      )}
      <button
        type="button"
        className="send-button"
        aria-label={SEND_LABEL}
        aria-describedby={passed.length > 0 ? refusalId : undefined}
        data-sending={sending ? '' : undefined}
        disabled={!sendEnabled}
        onClick={onSend}
      >
        <Send size={18} aria-hidden="true" />
      </button>
      <span id={refusalId} hidden>
        {passedText(passed)}
      </span>
      <span className="visually-hidden" aria-live="polite">
        {announcement}
      </span>
    </div>
  );
}
