import { useMemo, useState } from 'react';
import {
  keptChoice,
  nearestCandidates,
  type Candidate,
  type CandidateVehicle,
} from './dispatch-candidates';
import type { LatLng } from './haversine';

/** The candidates near `pickup` and the one chosen; the choice follows the rule of keptChoice. */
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
