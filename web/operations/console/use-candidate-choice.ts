import { useMemo, useState } from 'react';
import {
  keptChoice,
  nearestCandidates,
  type Candidate,
  type CandidateVehicle,
} from './dispatch-candidates';
import type { LatLng } from '../maps/haversine';

/** The candidates near `pickup` and the one chosen, kept while it stays a candidate. */
export function useCandidateChoice<V extends CandidateVehicle>(
  vehicles: readonly V[],
  pickup: LatLng | null,
) {
  const [chosenId, setChosenId] = useState<string | null>(null);
  const candidates = useMemo(
    () => (pickup === null ? [] : nearestCandidates(vehicles, pickup)),
    [vehicles, pickup],
  );
  const choice: Candidate<V> | null = keptChoice(candidates, chosenId);
  // The courier the choice fell to becomes the chosen one: a vehicle returning nearer later
  // does not swap the choice under the dispatcher's eyes.
  const shownId = choice?.vehicle.id ?? null;
  if (shownId !== null && shownId !== chosenId) setChosenId(shownId);
  return {
    candidates,
    choice,
    choose: setChosenId,
    /** Drops the choice; the nearest candidate of the current list takes its place. */
    forget: () => {
      setChosenId(null);
    },
  };
}
