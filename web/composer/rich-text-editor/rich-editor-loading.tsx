/** Stands in for the editor while its engine loads. */
export function RichEditorLoading({ label }: { label: string }) {
  return <div className="rich-editor-loading" role="status" aria-busy="true" aria-label={label} />;
}
