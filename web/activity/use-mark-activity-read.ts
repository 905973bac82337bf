// Marking notifications read at once in the loaded pages, sending the change after, and taking
// back only this marking's own changes when the service refuses it; the list is loaded again once
// no marking is left running.
import { useMutation, useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { toast } from 'sonner';
import { markNotificationsRead } from '../service/endpoints/notifications';
import { queryKeys } from '../service/query-keys';
import type { Notification, NotificationPage } from '../service/types';

export const MARK_READ_FAILED_TEXT = "O'qilgan holatini saqlab bo'lmadi. Qayta urinib ko'ring.";

const MARK_READ_KEY = ['mark-activity-read'] as const;

type ActivityPages = InfiniteData<NotificationPage, string | null>;

/** What one marking changed: the items as they were before it, and how far the total fell. */
export interface ActivityMarking {
  readonly before: ReadonlyMap<string, Notification>;
  readonly lowered: number;
}

// Every page carries the viewer's whole unread total, not a count of its own items: a change
// lowers (or raises) the total on every page alike.
function withTotalChangedBy(page: NotificationPage, change: number): NotificationPage {
  return { ...page, unreadCount: Math.max(0, page.unreadCount + change) };
}

/**
 * The pages with the given unread items (every unread item without ids) read as of `readAt`, and
 * what the marking changed.
 */
export function markedRead(
  data: ActivityPages,
  ids: readonly string[] | undefined,
  readAt: string,
): { readonly pages: ActivityPages; readonly marking: ActivityMarking } {
  const chosen = ids === undefined ? null : new Set(ids);
  const before = new Map<string, Notification>();
  const marked = data.pages.map((page) => ({
    ...page,
    items: page.items.map((item) => {
      if (item.isRead || (chosen !== null && !chosen.has(item.id))) return item;
      before.set(item.id, item);
      return { ...item, isRead: true, readAt };
    }),
  }));
  const total = data.pages[0]?.unreadCount ?? 0;
  const lowered = chosen === null ? total : Math.min(total, before.size);
  const pages = marked.map((page) =>
    chosen === null ? { ...page, unreadCount: 0 } : withTotalChangedBy(page, -before.size),
  );
  return { pages: { ...data, pages }, marking: { before, lowered } };
}

/**
 * The pages with one refused marking taken back: the items it read are unread again unless
 * something else changed them since, and the total rises by what it fell, less those items.
 * What other markings changed stays.
 */
export function unmarked(data: ActivityPages, marking: ActivityMarking): ActivityPages {
  let restored = 0;
  const reverted = data.pages.map((page) => ({
    ...page,
    items: page.items.map((item) => {
      const before = marking.before.get(item.id);
      if (before === undefined || !item.isRead) return item;
      restored += 1;
      return { ...item, isRead: before.isRead, readAt: before.readAt };
    }),
  }));
  const raised = Math.max(0, marking.lowered - (marking.before.size - restored));
  return { ...data, pages: reverted.map((page) => withTotalChangedBy(page, raised)) };
}

/** Marks the given notifications read, or all of them when no ids are given. */
export function useMarkActivityRead() {
  const client = useQueryClient();
  const key = queryKeys.activity.all;
  return useMutation({
    mutationKey: MARK_READ_KEY,
    mutationFn: (ids: readonly string[] | undefined) => markNotificationsRead(ids),
    onMutate: async (ids) => {
      await client.cancelQueries({ queryKey: key });
      const loaded = client.getQueryData<ActivityPages>(key);
      if (loaded === undefined) return { marking: null };
      const { pages, marking } = markedRead(loaded, ids, new Date().toISOString());
      client.setQueryData<ActivityPages>(key, pages);
      return { marking };
    },
    onError: (_error, _ids, context) => {
      const marking = context?.marking ?? null;
      if (marking !== null) {
        client.setQueryData<ActivityPages>(key, (data) =>
          data === undefined ? data : unmarked(data, marking),
        );
      }
      toast.error(MARK_READ_FAILED_TEXT);
    },
    // A reload while another marking is still on its way would bring its items back unread.
    onSettled: () =>
      client.isMutating({ mutationKey: MARK_READ_KEY }) === 1
        ? client.invalidateQueries({ queryKey: key })
        : undefined,
  });
}
