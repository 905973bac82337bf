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

/** The typing line, each name isolated so a right-to-left name cannot reorder the words around it. */
export function TypingLabel({ names }: { readonly names: readonly string[] }) {
  const [first = '', second = ''] = names;
  if (names.length === 1)
    return (
      <>
        <bdi>{first}</bdi> yozmoqda
      </>
    );
  if (names.length === 2) {
    return (
      <>
        <bdi>{first}</bdi> va <bdi>{second}</bdi> yozmoqda
      </>
    );
  }
  return <>{typingLabel(names)}</>;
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
      <span>
        <TypingLabel names={names} />
      </span>
    </div>
  );
}
