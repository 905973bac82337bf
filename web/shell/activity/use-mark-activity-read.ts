// Marking notifications read at once in the loaded pages, sending the change after, and putting
// the pages back when the service refuses it; the list is loaded again in every case.
import { useMutation, useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { toast } from 'sonner';
import { markNotificationsRead } from '../../service/endpoints/notifications';
import { queryKeys } from '../../service/query-keys';
import type { NotificationPage } from '../../service/types';

export const MARK_READ_FAILED_TEXT = "O'qilgan holatini saqlab bo'lmadi. Qayta urinib ko'ring.";

type ActivityPages = InfiniteData<NotificationPage, string | null>;

/** The pages with the given unread items (every unread item without ids) read as of `readAt`. */
export function markedRead(
  data: ActivityPages,
  ids: readonly string[] | undefined,
  readAt: string,
): ActivityPages {
  const chosen = ids === undefined ? null : new Set(ids);
  return {
    ...data,
    pages: data.pages.map((page) => {
      let changed = 0;
      const items = page.items.map((item) => {
        if (item.isRead || (chosen !== null && !chosen.has(item.id))) return item;
        changed += 1;
        return { ...item, isRead: true, readAt };
      });
      const unreadCount = chosen === null ? 0 : Math.max(0, page.unreadCount - changed);
      return { ...page, items, unreadCount };
    }),
  };
}

/** Marks the given notifications read, or all of them when no ids are given. */
export function useMarkActivityRead() {
  const client = useQueryClient();
  const key = queryKeys.activity.all;
  return useMutation({
    mutationFn: (ids: readonly string[] | undefined) => markNotificationsRead(ids),
    onMutate: async (ids) => {
      await client.cancelQueries({ queryKey: key });
      const kept = client.getQueryData<ActivityPages>(key);
      if (kept !== undefined) {
        client.setQueryData<ActivityPages>(key, markedRead(kept, ids, new Date().toISOString()));
      }
      return { kept };
    },
    onError: (_error, _ids, context) => {
      if (context?.kept !== undefined) client.setQueryData(key, context.kept);
      toast.error(MARK_READ_FAILED_TEXT);
    },
    onSettled: () => client.invalidateQueries({ queryKey: key }),
  });
}
