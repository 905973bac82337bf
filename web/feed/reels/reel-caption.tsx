import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

export const REEL_CAPTION_TEXTS = {
  more: "To'liq matn",
  less: 'Qisqartirish',
  reader: 'Video matni',
} as const;

const CLAMPED_LINES = 2;
const READER_EXTRA_PX = 12;
const READING_KEYS = new Set([
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'PageUp',
  'PageDown',
  'Home',
  'End',
  ' ',
]);

/** Whether text of `fullHeight` needs more than two lines of `lineHeight`. */
export function isTruncated(fullHeight: number, lineHeight: number): boolean {
  return fullHeight > CLAMPED_LINES * lineHeight + 1;
}

export interface ReelCaptionProps {
  readonly body: string;
  readonly expanded: boolean;
  readonly onExpandedChange: (expanded: boolean) => void;
  readonly buttonRef: RefObject<HTMLButtonElement | null>;
}

/** The reel's text, two lines until expanded; reading it never flips the reel. */
export function ReelCaption({ body, expanded, onExpandedChange, buttonRef }: ReelCaptionProps) {
  const textRef = useRef<HTMLParagraphElement>(null);
  const [measure, setMeasure] = useState({ truncated: false, height: 0 });

  useLayoutEffect(() => {
    const text = textRef.current;
    if (text === null) return undefined;
    const measureNow = () => {
      const lineHeight = Number.parseFloat(getComputedStyle(text).lineHeight) || 20;
      setMeasure({
        truncated: isTruncated(text.scrollHeight, lineHeight),
        height: text.scrollHeight,
      });
    };
    measureNow();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measureNow);
    observer.observe(text);
    return () => {
      observer.disconnect();
    };
  }, [body]);

  const keep = (event: KeyboardEvent<HTMLDivElement>) => {
    if (READING_KEYS.has(event.key)) event.stopPropagation();
  };
  const stop = (event: { stopPropagation: () => void }) => {
    event.stopPropagation();
  };

  return (
    <div
      className="reel-caption"
      onKeyDown={keep}
      onWheel={stop}
      onPointerDown={stop}
      onTouchStart={stop}
      onTouchEnd={stop}
    >
      <div
        className={expanded ? 'reel-caption-reader' : 'reel-caption-clamp'}
        role={expanded ? 'region' : undefined}
        aria-label={expanded ? REEL_CAPTION_TEXTS.reader : undefined}
        tabIndex={expanded ? 0 : undefined}
        style={
          expanded
            ? { maxHeight: `min(${String(measure.height + READER_EXTRA_PX)}px, 45vh)` }
            : undefined
        }
      >
        <p ref={textRef} className="reel-caption-text">
          {body}
        </p>
      </div>
      {measure.truncated || expanded ? (
        <button
          ref={buttonRef}
          type="button"
          className="reel-caption-toggle"
          aria-expanded={expanded}
          onClick={() => {
            onExpandedChange(!expanded);
          }}
        >
          {expanded ? REEL_CAPTION_TEXTS.less : REEL_CAPTION_TEXTS.more}
        </button>
      ) : null}
    </div>
  );
}
