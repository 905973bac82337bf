import { Construction } from 'lucide-react';
import type { ReactNode } from 'react';
import { EmptyState } from '../shell/kit';

export const SECTION_PLACE_TITLE = 'Tez orada';
export const SECTION_PLACE_TEXT = "Bu bo'lim ustida ish olib borilmoqda.";

/** Where a console or section of the workspace stands until it is built. */
export function SectionPlace({ children }: { readonly children?: ReactNode }) {
  return (
    <EmptyState
      className="business-section-place"
      icon={<Construction aria-hidden="true" />}
      title={SECTION_PLACE_TITLE}
      description={SECTION_PLACE_TEXT}
    >
      {children}
    </EmptyState>
  );
}
