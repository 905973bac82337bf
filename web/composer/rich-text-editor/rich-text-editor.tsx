// The message text editor: the editing engine with its starter kit, a formatting toolbar when
// expanded, "@" mention suggestions, and Enter, Escape and Arrow-Up reported to the caller.
import { getSchema, type Editor } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { EditorContent, useEditor } from '@tiptap/react';
import StarterKit from '@tiptap/starter-kit';
import { useEffect, useId, useImperativeHandle, useLayoutEffect, useRef, useState } from 'react';
import { messageFromEditorDoc, type EditorNode } from '../../conversation';
import { initialEditorContent } from './editor-content';
import { MentionList, mentionOptionId } from './mention-list';
import { findMentionQuery, type MentionQuery } from './mention-query';
import { FormatToolbar } from './toolbar';
import type { RichTextEditorProps } from './types';
import { useMentionSearch, type MentionCandidate } from './use-mention-search';

export const EDITOR_PLACEHOLDER_TEXT = 'Xabar yozing';

const extensions = [StarterKit];
const schema = getSchema(extensions);

const sameQuery = (a: MentionQuery | null, b: MentionQuery | null) =>
  a === b ||
  (a !== null && b !== null && a.query === b.query && a.from === b.from && a.to === b.to);

function mentionQueryAt(state: EditorState): MentionQuery | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const { $from } = selection;
  if ($from.parent.type.spec.code === true) return null;
  const before = $from.parent.textBetween(0, $from.parentOffset, undefined, (leaf) =>
    leaf.type.name === 'hardBreak' ? '\n' : '\uFFFC',
  );
  return findMentionQuery(before, $from.pos);
}

/** One empty paragraph: the placeholder shows. */
function isEmptyDocument(state: EditorState): boolean {
  const { doc } = state;
  const first = doc.firstChild;
  return (
    doc.childCount === 1 &&
    first !== null &&
    first.type.name === 'paragraph' &&
    first.content.size === 0
  );
}

const currentMessage = (editor: Editor) => messageFromEditorDoc(editor.getJSON() as EditorNode);

export default function RichTextEditor(props: RichTextEditorProps) {
  const { body, format, expanded, disabled = false, label, autoFocus = false, editorRef } = props;
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });

  const [mention, setMention] = useState<MentionQuery | null>(null);
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);
  const [selected, setSelected] = useState(0);
  const activeMention = mention !== null && mention.from === dismissedAt ? null : mention;
  const search = useMentionSearch(activeMention?.query ?? null, !disabled);
  const listId = useId();

  // What the key handler, created once with the engine, needs to read now.
  const keyState = useRef({ mention: activeMention, search, selected, expanded });
  useLayoutEffect(() => {
    keyState.current = { mention: activeMention, search, selected, expanded };
  });

  const refreshMention = (state: EditorState) => {
    const next = mentionQueryAt(state);
    setMention((current) => (sameQuery(current, next) ? current : next));
    // Escape closes the list of one query; once that query is left, a new one there shows again.
    setDismissedAt((current) => (next !== null && next.from === current ? current : null));
  };

  const pick = (editor: Editor, query: MentionQuery, candidate: MentionCandidate) => {
    editor
      .chain()
      .focus()
      .insertContentAt({ from: query.from, to: query.to }, `@${candidate.username} `)
      .run();
    setMention(null);
  };

  const handleKeyDown = (view: EditorView, event: KeyboardEvent): boolean => {
    if (event.isComposing || view.composing) return false;
    const {
      mention: query,
      search: found,
      selected: index,
      expanded: isExpanded,
    } = keyState.current;
    const candidates = found.phase === 'ready' ? found.candidates : [];
    if (query !== null && candidates.length > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setSelected((index + step + candidates.length) % candidates.length);
        return true;
      }
      const candidate = candidates[index];
      if (event.key === 'Enter' && candidate) {
        view.dispatch(view.state.tr.insertText(`@${candidate.username} `, query.from, query.to));
        setMention(null);
        return true;
      }
    }
    if (event.key === 'Escape') {
      if (query !== null) {
        setDismissedAt(query.from);
        return true;
      }
      const onEscape = latest.current.onEscape;
      if (!onEscape) return false;
      onEscape();
      return true;
    }
    if (event.key === 'ArrowUp' && !event.shiftKey && view.state.doc.textContent.length === 0) {
      return latest.current.onArrowUpEmpty?.() ?? false;
    }
    if (
      event.key === 'Enter' &&
      (event.ctrlKey || event.metaKey || (!event.shiftKey && !isExpanded))
    ) {
      latest.current.onSubmit?.(messageFromEditorDoc(view.state.doc.toJSON() as EditorNode));
      return true;
    }
    return false;
  };

  const editor = useEditor({
    extensions,
    content: initialEditorContent(body, format, schema),
    editable: !disabled,
    autofocus: autoFocus && !disabled ? 'end' : false,
    editorProps: {
      attributes: (state: EditorState) => ({
        class: isEmptyDocument(state) ? 'is-empty-document' : '',
        role: 'textbox',
        'aria-multiline': 'true',
        'aria-label': latest.current.label,
        'data-placeholder': EDITOR_PLACEHOLDER_TEXT,
      }),
      handleKeyDown: (view, event) => handleKeyDown(view, event),
    },
    onUpdate: ({ editor: current }) => {
      latest.current.onChange?.(currentMessage(current));
      refreshMention(current.state);
      setSelected(0);
    },
    onSelectionUpdate: ({ editor: current }) => {
      refreshMention(current.state);
    },
    onBlur: () => {
      setMention(null);
      setDismissedAt(null);
    },
  });

  useImperativeHandle(
    editorRef,
    () => ({
      insertText(text: string) {
        if (latest.current.disabled === true) return;
        editor
          .chain()
          .focus()
          .command(({ tr }) => {
            tr.insertText(text);
            return true;
          })
          .run();
      },
    }),
    [editor],
  );

  const rootRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Not an edit of the document: no change is reported for it.
    editor.setEditable(!disabled, false);
    const onEditable = latest.current.onEditable;
    const root = rootRef.current;
    if (disabled || !onEditable || !root) return undefined;
    const find = () => root.querySelector<HTMLElement>('[contenteditable="true"]');
    const found = find();
    if (found) {
      onEditable(found);
      return undefined;
    }
    const watcher = new MutationObserver(() => {
      const element = find();
      if (!element) return;
      watcher.disconnect();
      onEditable(element);
    });
    watcher.observe(root, { subtree: true, childList: true, attributes: true });
    return () => {
      watcher.disconnect();
    };
  }, [editor, disabled]);

  const listShown = activeMention !== null && search.phase !== 'hidden';
  const selectedOption =
    listShown && search.phase === 'ready' && search.candidates.length > 0
      ? mentionOptionId(listId, selected)
      : undefined;

  useEffect(() => {
    // The text box names the open list and its selected option for assistive technology.
    const apply = () => {
      const dom = editor.view.dom;
      for (const [name, value] of [
        ['aria-controls', listShown ? listId : undefined],
        ['aria-activedescendant', selectedOption],
      ] as const) {
        if (value === undefined) dom.removeAttribute(name);
        else dom.setAttribute(name, value);
      }
    };
    if (editor.isInitialized) apply();
    editor.on('create', apply);
    return () => {
      editor.off('create', apply);
    };
  }, [editor, listShown, listId, selectedOption]);

  useEffect(() => {
    // The engine applies its attributes on its own updates; a new label must not wait for one.
    const apply = () => {
      editor.view.dom.setAttribute('aria-label', label);
    };
    if (editor.isInitialized) apply();
    editor.on('create', apply);
    return () => {
      editor.off('create', apply);
    };
  }, [editor, label]);

  return (
    <div className="rich-editor" ref={rootRef} onPasteCapture={props.onPaste}>
      {expanded && <FormatToolbar editor={editor} disabled={disabled} />}
      <EditorContent editor={editor} className="rich-editor-content" />
      {listShown && (
        <MentionList
          id={listId}
          search={search}
          selected={selected}
          onPick={(candidate) => {
            pick(editor, activeMention, candidate);
          }}
        />
      )}
    </div>
  );
}
