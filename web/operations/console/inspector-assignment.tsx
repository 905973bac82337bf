// The inspector's vehicle part both consoles share: choosing and assigning a near one while the
// entry waits, or the one assigned, with the way to release it.
import { Star } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { Button, nameInitials } from '../../kit';
import { PhoneLink } from './console-pieces';
import { candidateLabel, type Candidate, type CandidateLabelInput } from './dispatch-candidates';
import { formatDistance } from '../maps/maps-bootstrap';
import type { InspectorActions } from './use-inspector-action';
import { settleTransition } from '../../service/write-outcome';

/** A button of the inspector: its text and what it does; none when the entry does not allow it. */
export interface InspectorCommand {
  readonly label: string;
  readonly run: () => void;
}

/** How a console assigns, releases and re-offers its entries, and what it says of each. */
export interface DispatchCommandSet<D> {
  readonly assign: (entryId: string, vehicleId: string) => Promise<D>;
  readonly release: (entryId: string) => Promise<D>;
  /** The vehicle the entry is assigned to, or null. */
  readonly vehicleOf: (detail: D) => string | null;
  readonly redispatch: (entryId: string) => Promise<{ detail: D; notified: number }>;
  readonly releaseLabel: string;
  readonly redispatchLabel: string;
  readonly texts: {
    readonly assigned: string;
    readonly assignFailed: string;
    readonly released: string;
    readonly releaseFailed: string;
    readonly redispatched: string;
    readonly redispatchFailed: string;
  };
}

export interface DispatchCommands {
  readonly assign: (vehicleId: string) => void;
  readonly release: InspectorCommand | null;
  readonly redispatch: InspectorCommand | null;
}

/** How the inspector reads its entry again, to see where an unanswered move left it. */
export interface EntryReading<D> {
  /** Names the console in the names of its moves. */
  readonly console: string;
  readonly read: () => Promise<D>;
}

/** The entry's commands; release and re-offer only where the entry's actions allow them. */
export function dispatchCommands<D>(
  set: DispatchCommandSet<D>,
  action: InspectorActions<D>,
  entry: { readonly id: string; readonly actions: readonly string[] },
  reading: EntryReading<D>,
): DispatchCommands {
  const { texts } = set;
  const name = (move: string) => `${reading.console} ${entry.id} ${move}`;
  const allowed = (name: string, command: InspectorCommand) =>
    entry.actions.includes(name) ? command : null;
  return {
    assign: (vehicleId: string) => {
      action.perform({
        run: async () => ({
          detail: await settleTransition({
            name: name(`assign ${vehicleId}`),
            send: () => set.assign(entry.id, vehicleId),
            read: reading.read,
            arrived: (detail) => set.vehicleOf(detail) === vehicleId,
          }),
          message: texts.assigned,
        }),
        failure: texts.assignFailed,
      });
    },
    release: allowed('RELEASE', {
      label: set.releaseLabel,
      run: () => {
        action.perform({
          run: async () => ({
            detail: await settleTransition({
              name: name('release'),
              send: () => set.release(entry.id),
              read: reading.read,
              arrived: (detail) => set.vehicleOf(detail) === null,
            }),
            message: texts.released,
          }),
          failure: texts.releaseFailed,
        });
      },
    }),
    redispatch: allowed('REDISPATCH', {
      label: set.redispatchLabel,
      run: () => {
        action.perform({
          run: async () => {
            const answer = await set.redispatch(entry.id);
            return {
              detail: answer.detail,
              message: `${answer.notified}${texts.redispatched}`,
            };
          },
          failure: texts.redispatchFailed,
        });
      },
    }),
  };
}

export interface AssignmentBoxProps<V extends CandidateLabelInput & { readonly id: string }> {
  readonly className: string;
  readonly title: string;
  readonly subtitle: string;
  readonly selectLabel: string;
  readonly noCandidatesText: string;
  readonly picker: {
    readonly candidates: readonly Candidate<V>[];
    readonly choice: Candidate<V> | null;
    readonly choose: (id: string) => void;
  };
  readonly busy: boolean;
  readonly commands: DispatchCommands;
  /** The chosen vehicle, shown between the list and the assign button. */
  readonly preview?: (choice: Candidate<V>) => ReactNode;
  /** More commands on the chosen vehicle, after the assign button. */
  readonly more?: (choice: Candidate<V>) => ReactNode;
}

export function AssignmentBox<V extends CandidateLabelInput & { readonly id: string }>(
  props: AssignmentBoxProps<V>,
) {
  const ids = useId();
  const { candidates, choice, choose } = props.picker;
  const { assign, redispatch } = props.commands;
  return (
    <section className={props.className} aria-labelledby={`${ids}-assign`}>
      <h3 id={`${ids}-assign`}>{props.title}</h3>
      <p>{props.subtitle}</p>
      {choice !== null ? (
        <>
          <select
            aria-label={props.selectLabel}
            value={choice.vehicle.id}
            onChange={(event) => {
              choose(event.target.value);
            }}
          >
            {candidates.map(({ vehicle, distanceM }) => (
              <option key={vehicle.id} value={vehicle.id}>
                {candidateLabel(vehicle, distanceM, formatDistance)}
              </option>
            ))}
          </select>
          {props.preview?.(choice)}
          <Button
            disabled={props.busy}
            onClick={() => {
              assign(choice.vehicle.id);
            }}
          >
            Biriktirish
          </Button>
          {props.more?.(choice)}
        </>
      ) : (
        <p className="operations-no-candidates">{props.noCandidatesText}</p>
      )}
      {redispatch === null ? null : (
        <Button
          variant="secondary"
          className="redispatch-button"
          disabled={props.busy}
          onClick={redispatch.run}
        >
          {redispatch.label}
        </Button>
      )}
    </section>
  );
}

export interface AssignedVehicleProps {
  readonly className: string;
  readonly label: string;
  readonly person: {
    readonly displayName: string;
    readonly rating: number | null;
    readonly phone: string | null;
    readonly isOnline: boolean;
  };
  readonly vehicleText: string;
  readonly plateNumber: string | null;
  readonly callLabel: string;
  readonly busy: boolean;
  readonly commands: DispatchCommands;
}

export function AssignedVehicle(props: AssignedVehicleProps) {
  const { person } = props;
  const { release } = props.commands;
  return (
    <section className={props.className} aria-label={props.label}>
      <span className="operations-initials" aria-hidden="true">
        {nameInitials(person.displayName)}
      </span>
      <strong>{person.displayName}</strong>
      <span>
        {props.vehicleText} · {props.plateNumber ?? 'Raqamsiz'}
      </span>
      <span>
        <Star aria-hidden="true" size={12} />
        {person.rating ?? '—'}
      </span>
      <PhoneLink phone={person.phone} label={props.callLabel} />
      <span>{person.isOnline ? 'Onlayn' : 'Oflayn'}</span>
      {release === null ? null : (
        <Button variant="danger" disabled={props.busy} onClick={release.run}>
          {release.label}
        </Button>
      )}
    </section>
  );
}
