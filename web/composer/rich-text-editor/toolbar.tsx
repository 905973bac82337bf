// The formatting toolbar of the expanded editor: five marks, then five block types.
import type { Editor } from '@tiptap/core';
import { useEditorState } from '@tiptap/react';
import {
  Bold,
  Code,
  Heading,
  Italic,
  List,
  ListOrdered,
  Quote,
  SquareCode,
  Strikethrough,
  Underline,
  type LucideIcon,
} from 'lucide-react';
import { Fragment } from 'react';

export const TOOLBAR_LABEL = 'Matnni formatlash';
const TOOLBAR_VISUAL_LABEL = 'Format';

interface ToolbarAction {
  readonly label: string;
  readonly icon: LucideIcon;
  readonly isActive: (editor: Editor) => boolean;
  readonly toggle: (editor: Editor) => void;
  /** Drawn after a divider. */
  readonly startsGroup?: boolean;
}

export const TOOLBAR_ACTIONS: readonly ToolbarAction[] = [
  {
    label: 'Qalin',
    icon: Bold,
    isActive: (editor) => editor.isActive('bold'),
    toggle: (editor) => editor.chain().focus().toggleBold().run(),
  },
  {
    label: 'Qiya',
    icon: Italic,
    isActive: (editor) => editor.isActive('italic'),
    toggle: (editor) => editor.chain().focus().toggleItalic().run(),
  },
  {
    label: 'Tagiga chizish',
    icon: Underline,
    isActive: (editor) => editor.isActive('underline'),
    toggle: (editor) => editor.chain().focus().toggleUnderline().run(),
  },
  {
    label: 'Ustidan chizish',
    icon: Strikethrough,
    isActive: (editor) => editor.isActive('strike'),
    toggle: (editor) => editor.chain().focus().toggleStrike().run(),
  },
  {
    label: 'Kod',
    icon: Code,
    isActive: (editor) => editor.isActive('code'),
    toggle: (editor) => editor.chain().focus().toggleCode().run(),
  },
  {
    label: 'Sarlavha',
    icon: Heading,
    isActive: (editor) => editor.isActive('heading', { level: 2 }),
    toggle: (editor) => editor.chain().focus().toggleHeading({ level: 2 }).run(),
    startsGroup: true,
  },
  {
    label: "Belgili ro'yxat",
    icon: List,
    isActive: (editor) => editor.isActive('bulletList'),
    toggle: (editor) => editor.chain().focus().toggleBulletList().run(),
  },
  {
    label: "Raqamli ro'yxat",
    icon: ListOrdered,
    isActive: (editor) => editor.isActive('orderedList'),
    toggle: (editor) => editor.chain().focus().toggleOrderedList().run(),
  },
  {
    label: 'Iqtibos',
    icon: Quote,
    isActive: (editor) => editor.isActive('blockquote'),
    toggle: (editor) => editor.chain().focus().toggleBlockquote().run(),
  },
  {
    label: 'Kod bloki',
    icon: SquareCode,
    isActive: (editor) => editor.isActive('codeBlock'),
    toggle: (editor) => editor.chain().focus().toggleCodeBlock().run(),
    startsGroup: true,
  },
];

export function FormatToolbar({ editor, disabled }: { editor: Editor; disabled: boolean }) {
  const active = useEditorState({
    editor,
    selector: ({ editor: current }) => TOOLBAR_ACTIONS.map((action) => action.isActive(current)),
  });
  return (
    <div className="rich-editor-toolbar" role="toolbar" aria-label={TOOLBAR_LABEL}>
      <span className="rich-editor-toolbar-label" aria-hidden="true">
        {TOOLBAR_VISUAL_LABEL}
      </span>
      {TOOLBAR_ACTIONS.map((action, index) => {
        const Icon = action.icon;
        const pressed = active[index] ?? false;
        return (
          <Fragment key={action.label}>
            {action.startsGroup && (
              <span className="rich-editor-toolbar-divider" aria-hidden="true" />
            )}
            <button
              type="button"
              className={pressed ? 'active' : undefined}
              title={action.label}
              aria-label={action.label}
              aria-pressed={pressed}
              disabled={disabled}
              onMouseDown={(event) => {
                // The selection stays in the text while the button is pressed.
                event.preventDefault();
              }}
              onClick={() => {
                action.toggle(editor);
              }}
            >
              <Icon size={16} aria-hidden="true" />
            </button>
          </Fragment>
        );
      })}
    </div>
  );
}
