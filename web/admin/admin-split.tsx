// The list-and-detail body of an admin screen: the paged list of rows on one side, the chosen
// row's detail (loaded by its own query) on the other.
import type { UseQueryResult } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { joinClassNames } from '../kit';
import type { usePagedList } from './admin-lists';
import { AdminListState, AdminMoreButton } from './admin-shared';

export interface AdminSplitProps<T extends { readonly id: string }, D> {
  readonly list: ReturnType<typeof usePagedList<T>>;
  readonly selected: string | null;
  readonly onSelect: (id: string) => void;
  /** What a row's button shows. */
  readonly row: (item: T) => ReactNode;
  readonly placeholder: string;
  readonly detail: UseQueryResult<D>;
  readonly renderDetail: (data: D) => ReactNode;
}

export function AdminSplit<T extends { readonly id: string }, D>({
  list,
  selected,
  onSelect,
  row,
  placeholder,
  detail,
  renderDetail,
}: AdminSplitProps<T, D>) {
  return (
    <div className="admin-split">
      <div className="admin-list">
        <AdminListState
          loading={list.loading}
          error={list.error}
          empty={list.items.length === 0}
          onRetry={list.retry}
        >
          <ul>
            {list.items.map((item) => (
              <li key={item.id}>
                <button
                  type="button"
                  className={joinClassNames('admin-row', item.id === selected && 'is-selected')}
                  aria-current={item.id === selected ? 'true' : undefined}
                  onClick={() => {
                    onSelect(item.id);
                  }}
                >
                  {row(item)}
                </button>
              </li>
            ))}
          </ul>
          <AdminMoreButton hasMore={list.hasMore} busy={list.loadingMore} onMore={list.more} />
        </AdminListState>
      </div>
      <div className="admin-detail">
        {selected === null ? (
          <p className="admin-placeholder">{placeholder}</p>
        ) : (
          <AdminListState
            loading={detail.isPending}
            error={detail.isError}
            empty={false}
            onRetry={() => void detail.refetch()}
          >
            {detail.data === undefined ? null : renderDetail(detail.data)}
          </AdminListState>
        )}
      </div>
    </div>
  );
}
