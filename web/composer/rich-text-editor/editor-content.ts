// The editor's starting document, fitted to its schema: marks the editor does not have (a
// spoiler) and marks a node does not allow (any mark in a code block) are left out, the text kept.
import type { JSONContent } from '@tiptap/core';
import type { NodeType, Schema } from '@tiptap/pm/model';
import { editorDocFromMessage, type EditorNode } from '../../conversation';
import type { MessageFormat } from '../../service/types/message-format';

function fitNode(node: EditorNode, parent: NodeType | undefined, schema: Schema): JSONContent {
  const type = node.type === undefined ? undefined : schema.nodes[node.type];
  const marks: NonNullable<JSONContent['marks']> = [];
  for (const mark of node.marks ?? []) {
    const markType = mark.type === undefined ? undefined : schema.marks[mark.type];
    if (markType === undefined || (parent !== undefined && !parent.allowsMarkType(markType)))
      continue;
    marks.push(
      mark.attrs ? { type: markType.name, attrs: { ...mark.attrs } } : { type: markType.name },
    );
  }
  const fitted: JSONContent = { ...node, marks: undefined, content: undefined };
  delete fitted.marks;
  delete fitted.content;
  if (marks.length > 0) fitted.marks = marks;
  if (node.content) fitted.content = node.content.map((child) => fitNode(child, type, schema));
  return fitted;
}

export function initialEditorContent(
  body: string,
  format: MessageFormat | null,
  schema: Schema,
): JSONContent {
  return fitNode(editorDocFromMessage(body, format), undefined, schema);
}
