// Test support: a plain text area in place of the rich-text editor, with the same properties, so
// the composer's own branches run fast in jsdom. Ctrl+Enter submits; Arrow-Up in an empty field
// asks the composer first.
import { useEffect, useImperativeHandle, useRef, useState } from 'react';
import type { RichTextEditorProps } from '../rich-text-editor';

export function FakeRichTextEditor(props: RichTextEditorProps) {
  const [text, setText] = useState(props.body);
  const field = useRef<HTMLTextAreaElement>(null);
  const { disabled = false } = props;
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });
  useImperativeHandle(props.editorRef, () => ({
    insertText(inserted: string) {
      if (disabled) return;
      setText((current) => current + inserted);
      props.onChange?.({ body: text + inserted, format: null });
    },
  }));
  useEffect(() => {
    if (!disabled && field.current !== null) latest.current.onEditable?.(field.current);
  }, [disabled]);
  return (
    <textarea
      ref={field}
      aria-label={props.label}
      value={text}
      disabled={disabled}
      onChange={(event) => {
        setText(event.target.value);
        props.onChange?.({ body: event.target.value, format: null });
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && event.ctrlKey) {
          event.preventDefault();
          props.onSubmit?.({ body: text, format: null });
        } else if (event.key === 'ArrowUp' && text === '' && props.onArrowUpEmpty?.() === true) {
          event.preventDefault();
        }
      }}
    />
  );
}

export function FakeEditorLoading({ label }: { label: string }) {
  return <div className="rich-editor-loading" aria-label={label} />;
}
