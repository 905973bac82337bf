// The restaurant's tracked switches: order taking and each dish's stock, saved one at a time.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { setFoodMenuItemStock, setFoodVenueAccepting } from '../../service/endpoints';
import { useSessionStore } from '../../service/session-store';
import type { FoodVenue, Menu, MenuItem } from '../../service/types';
import { foodKeys, replaceMenuItem } from './food-model';
import type { OperationFinisher } from '../shared/operation-focus';
import {
  SESSION_CLOSED_TEXT,
  startTrackedChange,
  useTrackedChanges,
  type TrackedMember,
  type TrackedOutcome,
} from '../shared/tracked-change';

export const ACCEPTING_RECORD = 'accepting';

export type VenueSwitch =
  | { readonly kind: 'accepting'; readonly next: boolean }
  | { readonly kind: 'stock'; readonly itemId: string; readonly next: boolean };

type SwitchInput = VenueSwitch & { readonly venueId: string };
type SwitchOutput = FoodVenue | MenuItem;

export function venueSwitchMember(
  venueId: string,
  viewerId: string,
): TrackedMember<SwitchInput, SwitchOutput> {
  return {
    mutationKey: foodKeys.switches(venueId, viewerId),
    record: (input) => (input.kind === 'accepting' ? ACCEPTING_RECORD : input.itemId),
    refusal: SESSION_CLOSED_TEXT,
    patchedKeys: (input) =>
      input.kind === 'accepting' ? [foodKeys.venues] : [foodKeys.menu(input.venueId)],
    request: (input) =>
      input.kind === 'accepting'
        ? setFoodVenueAccepting(input.venueId, { isAcceptingOrders: input.next })
        : setFoodMenuItemStock(input.venueId, input.itemId, { inStock: input.next }),
    patch: (client, input, output) => {
      if (input.kind === 'accepting') {
        const venue = output as FoodVenue;
        client.setQueryData<FoodVenue[]>(foodKeys.venues, (list) =>
          list?.map((entry) => (entry.id === venue.id ? venue : entry)),
        );
      } else {
        const item = output as MenuItem;
        client.setQueryData<Menu>(foodKeys.menu(input.venueId), (menu) =>
          menu === undefined ? menu : replaceMenuItem(menu, item),
        );
      }
    },
    afterPatch: (client, input) => {
      const queryKey = input.kind === 'accepting' ? foodKeys.venues : foodKeys.menu(input.venueId);
      void client.invalidateQueries({ queryKey, exact: true });
    },
  };
}

export type VenueSwitchOutcome = TrackedOutcome<SwitchInput, SwitchOutput>;

export interface VenueSwitches {
  readonly latest: ReadonlyMap<string, VenueSwitchOutcome>;
  readonly run: (change: VenueSwitch, finish?: OperationFinisher) => boolean;
}

/** The restaurant's tracked switches: order taking and the stock of each dish. */
export function useVenueSwitches(venueId: string): VenueSwitches {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const member = useMemo(() => venueSwitchMember(venueId, viewerId), [venueId, viewerId]);
  const latest = useTrackedChanges<SwitchInput, SwitchOutput>(member.mutationKey);
  // Stable, so the rows of a long menu that did not change are not drawn again.
  const run = useCallback(
    (change: VenueSwitch, finish?: OperationFinisher) =>
      startTrackedChange(client, member, viewerId, { ...change, venueId }, finish),
    [client, member, viewerId, venueId],
  );
  return { latest, run };
}
