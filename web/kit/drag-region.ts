/**
 * The attribute that marks an element as the window's drag region for the shell: a primary-button
 * press directly on the marked element moves the window, a double press toggles maximisation.
 * Presses on elements inside it (buttons, inputs) are not drags.
 */
export const DRAG_REGION_ATTRIBUTE = 'data-tavlo-drag-region';

/** Spread onto an element to mark it as the drag region in the plain form. */
export const dragRegionProps = { [DRAG_REGION_ATTRIBUTE]: 'true' } as const;
