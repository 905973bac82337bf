// A message body drawn with its blocks, marks, spoilers and automatic links. Everything is built
// as elements from the text; no markup is ever parsed from it.
import {
  memo,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { MessageFormat } from '../../service/types/message-format';
import {
  IMAGE_BLOCK_TYPE,
  layoutMessageBlocks,
  splitBlockRuns,
  type RenderBlock,
  type Run,
} from './layout';
import { linkifyText } from './linkify';

export const SPOILER_REVEAL_LABEL = "Yashirilgan matnni ko'rsatish";

export interface MessageRichTextProps {
  readonly body: string;
  readonly format: MessageFormat | null;
}

interface DrawnBlock {
  readonly block: RenderBlock;
  readonly runs: readonly Run[];
}

function RunContent({
  run,
  inCode,
  hidden,
}: {
  run: Run;
  inCode: boolean;
  hidden: boolean;
}): ReactNode {
  const has = (type: string) => run.types.includes(type);
  // A covered spoiler links nothing: no hidden address can be clicked through its cover.
  let content: ReactNode = inCode || has('mono') || hidden ? run.text : linkifyText(run.text);
  if (has('mono')) content = <code>{content}</code>;
  if (has('bold')) content = <strong>{content}</strong>;
  if (has('italic')) content = <em>{content}</em>;
  return content;
}

// A spoiler uncovered from the keyboard: its cover held the focus and is gone, so the words take
// it, and reading goes on from them instead of from the page's start.
function RevealedRun({
  className,
  takeFocus,
  children,
}: {
  className: string;
  takeFocus: boolean;
  children: ReactNode;
}) {
  const ref = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    if (takeFocus) ref.current?.focus({ preventScroll: true });
  }, [takeFocus]);
  return (
    <span ref={ref} className={className === '' ? undefined : className} tabIndex={-1}>
      {children}
    </span>
  );
}

function RunView({
  run,
  inCode,
  revealed,
  takeFocus,
  onReveal,
}: {
  run: Run;
  inCode: boolean;
  revealed: boolean;
  /** Revealed by a press on its focused cover. */
  takeFocus: boolean;
  onReveal: (offset: number, focused: boolean) => void;
}) {
  const lines = [
    run.types.includes('underline') ? 'message-run-underline' : '',
    run.types.includes('strike') ? 'message-run-strike' : '',
  ];
  const className = lines.filter((name) => name !== '').join(' ');
  const hidden = run.types.includes('spoiler') && !revealed;
  if (hidden) {
    return (
      <button
        type="button"
        className={`message-run-spoiler ${className}`.trim()}
        aria-label={SPOILER_REVEAL_LABEL}
        onClick={(event) => {
          onReveal(run.offset, event.currentTarget === document.activeElement);
        }}
      >
        {/* The covered words are not read out before the reader asks for them. */}
        <span aria-hidden="true">
          <RunContent run={run} inCode={inCode} hidden />
        </span>
      </button>
    );
  }
  const content = <RunContent run={run} inCode={inCode} hidden={false} />;
  if (run.types.includes('spoiler')) {
    return (
      <RevealedRun className={className} takeFocus={takeFocus}>
        {content}
      </RevealedRun>
    );
  }
  // A plain run needs no element of its own: the largest messages hold hundreds of runs.
  return className === '' ? content : <span className={className}>{content}</span>;
}

// Rows above keep their drawing when the timeline mounts or changes another row.
export const MessageRichText = memo(function MessageRichText({
  body,
  format,
}: MessageRichTextProps) {
  const drawn = useMemo<DrawnBlock[]>(
    () =>
      layoutMessageBlocks(body, format)
        .filter((block) => block.type !== IMAGE_BLOCK_TYPE)
        .map((block) => ({ block, runs: splitBlockRuns(block, format?.entities ?? []) })),
    [body, format],
  );
  const [revealed, setRevealed] = useState<ReadonlySet<number>>(() => new Set());
  const [focusAt, setFocusAt] = useState<number | null>(null);
  const reveal = useCallback((offset: number, focused: boolean) => {
    setRevealed((current) => new Set(current).add(offset));
    if (focused) setFocusAt(offset);
  }, []);

  return (
    <div className="message-rich-body">
      {drawn.map(({ block, runs }, index) => {
        const inCode = block.type === 'code';
        const content = runs.map((run) => (
          <RunView
            key={run.offset}
            run={run}
            inCode={inCode}
            revealed={revealed.has(run.offset)}
            takeFocus={focusAt === run.offset}
            onReveal={reveal}
          />
        ));
        // Blocks of a received format may overlap or repeat an offset; their order is their identity.
        const key = index;
        switch (block.type) {
          case 'heading1':
            return <h2 key={key}>{content}</h2>;
          case 'heading2':
            return <h3 key={key}>{content}</h3>;
          case 'quote':
            return <blockquote key={key}>{content}</blockquote>;
          case 'code':
            return (
              <pre key={key}>
                <code>{content}</code>
              </pre>
            );
          case 'bullet':
          case 'ordered':
            return (
              <div key={key} className="message-rich-list-row">
                <span className="message-rich-list-marker" aria-hidden="true">
                  {block.type === 'bullet' ? '•' : `${block.index ?? 1}.`}
                </span>
                <p>{content}</p>
              </div>
            );
          default:
            return <p key={key}>{content}</p>;
        }
      })}
    </div>
  );
});
