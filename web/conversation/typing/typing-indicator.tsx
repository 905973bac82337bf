import { typingLabel } from './typing-label';
import { useTypingUsers } from './typing-store';
import './typing.css';

const DOT_XS = [3, 11, 19] as const;

/** Three dots the stylesheet animates. */
export function TypingDots() {
  return (
    <svg className="typing-dots" width={22} height={8} viewBox="0 0 22 8" aria-hidden="true">
      {DOT_XS.map((x) => (
        <circle key={x} cx={x} cy={4} r={2.5} />
      ))}
    </svg>
  );
}

export interface TypingIndicatorProps {
  readonly conversationId: string;
}

export function TypingIndicator({ conversationId }: TypingIndicatorProps) {
  const names = useTypingUsers(conversationId);
  if (names.length === 0) return null;
  return (
    <div className="typing-indicator" role="status">
      <TypingDots />
      <span>{typingLabel(names)}</span>
    </div>
  );
}
