// One action at a time per inspector: while any runs every action button is disabled. A success
// becomes the inspector's data at once and invalidates the console's dashboards. A poll of the
// record still in flight was sent before the change and is dropped, so it cannot undo the answer.
import { type QueryClient, useMutation, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';

export interface InspectorActionOutcome<D> {
  /** The updated record; absent when the action leaves the record as it is. */
  readonly detail?: D;
  readonly message: string;
}

export interface InspectorAction<D> {
  readonly run: () => Promise<InspectorActionOutcome<D>>;
  readonly failure: string;
  readonly onDone?: () => void;
}

export interface InspectorActions<D> {
  readonly busy: boolean;
  readonly perform: (request: InspectorAction<D>) => void;
}

export function useInspectorAction<D>(
  detailKey: readonly unknown[],
  dashboardRoot: string,
): InspectorActions<D> {
  const queryClient = useQueryClient();
  const action = useMutation({
    mutationFn: (request: InspectorAction<D>) => request.run(),
    onSuccess: async (outcome, request) => {
      if (outcome.detail !== undefined) await replaceDetail(queryClient, detailKey, outcome.detail);
      void queryClient.invalidateQueries({ queryKey: [dashboardRoot] });
      toast.success(outcome.message);
      request.onDone?.();
    },
    onError: (_error, request) => {
      toast.error(request.failure);
    },
  });
  return {
    busy: action.isPending,
    perform: (request: InspectorAction<D>) => {
      action.mutate(request);
    },
  };
}

/** An issue's change from its card: the inspector's data, then the dashboards. */
export function useIssueUpdated(detailKey: readonly unknown[], dashboardRoot: string) {
  const queryClient = useQueryClient();
  return (detail: unknown) => {
    void replaceDetail(queryClient, detailKey, detail).then(() =>
      queryClient.invalidateQueries({ queryKey: [dashboardRoot] }),
    );
  };
}

async function replaceDetail(
  queryClient: QueryClient,
  detailKey: readonly unknown[],
  detail: unknown,
): Promise<void> {
  await queryClient.cancelQueries({ queryKey: detailKey, exact: true });
  queryClient.setQueryData(detailKey, detail);
}
