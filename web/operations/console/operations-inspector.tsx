// The inspector both consoles open on an entry: its record polled while open, the frame with its
// states, and the body every entry shows — hero, vehicle, route, issues, reviews and history —
// with the console's own sections between them.
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type {
  DispatcherRef,
  DispatchEvent,
  DispatchIssue,
  DispatchReview,
  DispatchRoute,
} from '../../service/types';
import { formatPrice } from '../../kit';
import type { IssueChange } from './console-pieces';
import type { Polling } from './console-queries';
import type { Candidate, CandidateLabelInput, CandidateVehicle } from './dispatch-candidates';
import {
  AssignedVehicle,
  AssignmentBox,
  dispatchCommands,
  type AssignedVehicleProps,
  type AssignmentBoxProps,
  type DispatchCommandSet,
} from './inspector-assignment';
import {
  EventsSection,
  InspectorFrame,
  InspectorHero,
  IssuesSection,
  ReviewsSection,
  RouteSection,
} from './inspector-parts';
import { useCandidateChoice } from './use-candidate-choice';
import { useInspectorAction, useIssueUpdated, type InspectorActions } from './use-inspector-action';

/** What an order and a trip both hold. */
export interface InspectedRecord {
  readonly id: string;
  readonly code: string;
  readonly status: string;
  readonly createdAt: string;
  readonly createdByDispatcher: DispatcherRef | null;
  readonly actions: readonly string[];
  readonly route: DispatchRoute;
  readonly fare: {
    readonly quotedTiyin: number;
    readonly finalTiyin: number | null;
    readonly currency: string;
  };
  readonly issues: readonly DispatchIssue[];
  readonly issueSummary: { readonly open: number };
  readonly reviews: readonly DispatchReview[];
  readonly events: readonly DispatchEvent[];
}

export type InspectedVehicle = CandidateVehicle & CandidateLabelInput;

/** What the console's own sections are given. */
export interface InspectorContext<D, V> {
  readonly record: D;
  readonly action: InspectorActions<D>;
  /** The record's price, as the hero shows it. */
  readonly price: string;
  /** Drops the chosen vehicle; the nearest one takes its place. */
  readonly forgetChoice: () => void;
  readonly choice?: Candidate<V>;
}

type Section<D, V> = (context: InspectorContext<D, V>) => ReactNode;

export interface InspectorKind<D extends InspectedRecord, V extends InspectedVehicle> {
  readonly root: string;
  readonly polling: Polling;
  readonly fetch: (id: string) => Promise<D>;
  readonly dashboardRoot: string;
  readonly frame: { readonly label: string; readonly eyebrow: string; readonly failedText: string };
  readonly statusLabels: Readonly<Record<string, string>>;
  readonly hero: (record: D) => { readonly title: string; readonly aside?: string };
  readonly commands: DispatchCommandSet<D>;
  readonly assignment: Pick<
    AssignmentBoxProps<V>,
    'className' | 'title' | 'subtitle' | 'selectLabel' | 'noCandidatesText' | 'preview'
  > & { readonly more?: Section<D, V> };
  readonly assigned: Pick<AssignedVehicleProps, 'className' | 'label' | 'callLabel'> & {
    readonly of: (
      record: D,
    ) => Pick<AssignedVehicleProps, 'person' | 'vehicleText' | 'plateNumber'> | null;
  };
  readonly route: {
    readonly dropoffHeading: string;
    readonly pickupIcon?: (record: D) => ReactNode;
    readonly fact: (record: D) => ReactNode;
  };
  readonly issues: {
    readonly roleWord: string;
    readonly update: (recordId: string, issueId: string, change: IssueChange) => Promise<D>;
  };
  readonly eventsTitle: string;
  /** The console's own sections: after the vehicle, after the route, before the history. */
  readonly sections: {
    readonly afterVehicle?: Section<D, V>;
    readonly afterRoute: Section<D, V>;
    readonly beforeEvents?: Section<D, V>;
  };
}

export interface OperationsInspectorProps<D extends InspectedRecord, V extends InspectedVehicle> {
  readonly kind: InspectorKind<D, V>;
  readonly id: string;
  readonly vehicles: readonly V[];
  readonly onClose: () => void;
}

export function OperationsInspector<D extends InspectedRecord, V extends InspectedVehicle>({
  kind,
  id,
  vehicles,
  onClose,
}: OperationsInspectorProps<D, V>) {
  const detailKey = [kind.root, id];
  const detail = useQuery({
    queryKey: detailKey,
    queryFn: () => kind.fetch(id),
    ...kind.polling,
  });
  const record = detail.data;
  return (
    <InspectorFrame
      {...kind.frame}
      code={record?.code}
      pending={detail.isPending}
      failed={detail.isError}
      onRetry={() => {
        void detail.refetch();
      }}
      onClose={onClose}
    >
      {record ? (
        <InspectorBody kind={kind} record={record} vehicles={vehicles} detailKey={detailKey} />
      ) : null}
    </InspectorFrame>
  );
}

function InspectorBody<D extends InspectedRecord, V extends InspectedVehicle>({
  kind,
  record,
  vehicles,
  detailKey,
}: {
  readonly kind: InspectorKind<D, V>;
  readonly record: D;
  readonly vehicles: readonly V[];
  readonly detailKey: readonly unknown[];
}) {
  const action = useInspectorAction<D>(detailKey, kind.dashboardRoot);
  const commands = dispatchCommands(kind.commands, action, record, {
    console: kind.root,
    read: () => kind.fetch(record.id),
  });
  const issueUpdated = useIssueUpdated(detailKey, kind.dashboardRoot);
  const canAssign = record.actions.includes('ASSIGN');
  const picker = useCandidateChoice(vehicles, canAssign ? record.route.pickup : null);
  const assigned = kind.assigned.of(record);
  const { fare } = record;
  const price = formatPrice(fare.finalTiyin ?? fare.quotedTiyin, fare.currency);
  const context: InspectorContext<D, V> = { record, action, price, forgetChoice: picker.forget };
  const { more, ...assignment } = kind.assignment;
  const { sections } = kind;

  return (
    <>
      <InspectorHero
        {...kind.hero(record)}
        status={record.status}
        labels={kind.statusLabels}
        createdAt={record.createdAt}
        dispatcher={record.createdByDispatcher}
        price={price}
      />

      {canAssign ? (
        <AssignmentBox<V>
          {...assignment}
          picker={picker}
          commands={commands}
          busy={action.busy}
          more={more && ((choice) => more({ ...context, choice }))}
        />
      ) : assigned ? (
        <AssignedVehicle
          {...assigned}
          className={kind.assigned.className}
          label={kind.assigned.label}
          callLabel={kind.assigned.callLabel}
          commands={commands}
          busy={action.busy}
        />
      ) : null}

      {sections.afterVehicle?.(context)}

      <RouteSection
        route={record.route}
        pickupIcon={kind.route.pickupIcon?.(record)}
        dropoffHeading={kind.route.dropoffHeading}
        fact={kind.route.fact(record)}
      />

      {sections.afterRoute(context)}

      <IssuesSection
        issues={record.issues}
        open={record.issueSummary.open}
        roleWord={kind.issues.roleWord}
        update={(issueId, change) => kind.issues.update(record.id, issueId, change)}
        onUpdated={issueUpdated}
      />

      <ReviewsSection reviews={record.reviews} />

      {sections.beforeEvents?.(context)}

      <EventsSection title={kind.eventsTitle} events={record.events} labels={kind.statusLabels} />
    </>
  );
}
