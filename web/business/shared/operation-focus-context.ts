// The hub's focus keeper handed to controls deep inside its main region.
import { createContext, useContext } from 'react';
import type { OperationFocus } from './operation-focus';

type Begin = OperationFocus['begin'];

/** The workspace main region's focus keeper's `begin`, for controls deep inside it. */
export const OperationFocusContext = createContext<Begin | null>(null);

export function useOperationBegin(): Begin | null {
  return useContext(OperationFocusContext);
}
