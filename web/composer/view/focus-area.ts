// The composer box as the session asks about it: whether the focus is inside, and its editor.
export class FocusArea {
  private element: HTMLElement | null = null;

  /** The box's callback ref. */
  readonly attach = (element: HTMLElement | null): void => {
    this.element = element;
  };

  contains(node: Node | null): boolean {
    return node !== null && this.element?.contains(node) === true;
  }

  hasFocus(): boolean {
    return this.contains(document.activeElement);
  }

  focusEditor(): void {
    this.element?.querySelector<HTMLElement>('[contenteditable="true"]')?.focus();
  }
}
