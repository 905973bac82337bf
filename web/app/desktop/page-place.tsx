import type { FluentIcon } from '@fluentui/react-icons';
import { EmptyState, joinClassNames, PageHeader } from '../../kit';

export const PAGE_PLACE_TITLE = 'Tez orada';
export const PAGE_PLACE_TEXT = "Bu bo'lim ustida ish olib borilmoqda.";

export interface PagePlaceProps {
  readonly title: string;
  readonly Icon: FluentIcon;
  readonly className?: string;
}

/** Where a rail page stands until it is built: its title and a short note. */
export function PagePlace({ title, Icon, className }: PagePlaceProps) {
  return (
    <main className={joinClassNames('section-page desktop-page-place', className)}>
      <div className="page-body">
        <PageHeader title={title} />
        <EmptyState
          icon={<Icon aria-hidden="true" />}
          title={PAGE_PLACE_TITLE}
          description={PAGE_PLACE_TEXT}
        />
      </div>
    </main>
  );
}
