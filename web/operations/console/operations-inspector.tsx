// The inspector both consoles open on an entry: its record polled while open, the frame with its
// states, and the body the console draws from the record.
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type { Polling } from './console-queries';
import { InspectorFrame } from './inspector-parts';

export interface InspectorRecord {
  readonly code: string;
}

export interface OperationsInspectorProps<D extends InspectorRecord> {
  readonly id: string;
  readonly root: string;
  readonly polling: Polling;
  readonly fetch: (id: string) => Promise<D>;
  readonly label: string;
  readonly eyebrow: string;
  readonly failedText: string;
  readonly onClose: () => void;
  /** The body of a loaded record; `detailKey` is where its query keeps it. */
  readonly children: (record: D, detailKey: readonly unknown[]) => ReactNode;
}

export function OperationsInspector<D extends InspectorRecord>(props: OperationsInspectorProps<D>) {
  const detailKey = [props.root, props.id];
  const detail = useQuery({
    queryKey: detailKey,
    queryFn: () => props.fetch(props.id),
    ...props.polling,
  });
  const record = detail.data;
  return (
    <InspectorFrame
      label={props.label}
      eyebrow={props.eyebrow}
      code={record?.code}
      pending={detail.isPending}
      failed={detail.isError}
      failedText={props.failedText}
      onRetry={() => {
        void detail.refetch();
      }}
      onClose={props.onClose}
    >
      {record ? props.children(record, detailKey) : null}
    </InspectorFrame>
  );
}
