// The labels of the two call windows, which either driver watches, and the address key by which
// the start-up gate tells a call window from the main window.
export const PERSON_CALL_WINDOW_LABEL = 'person-call';
export const GROUP_CALL_WINDOW_LABEL = 'group-call';
export const CALL_WINDOW_QUERY_KEY = 'callWindow';
