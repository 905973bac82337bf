// A dispatcher's saved place takes no key: after an unknown outcome the places of that name are
// read again, and one the dispatcher could not see before the first attempt is the one that
// landed, so pressing "Saqlash" again never saves it twice.
import { CreationAttempts } from '../../service/create-once';
import {
  createDispatcherPlace,
  listDispatcherPlaces,
  type NewDispatcherPlace,
} from '../../service/endpoints';
import type { DispatcherPlace } from '../../service/types';

const placeAttempts = new Map<string, CreationAttempts<DispatcherPlace>>();

/** The attempts of one name: the search by it holds the new place whatever the list's order. */
function attemptsOf(name: string): CreationAttempts<DispatcherPlace> {
  let attempts = placeAttempts.get(name);
  if (attempts === undefined) {
    attempts = new CreationAttempts<DispatcherPlace>({
      readAll: () => listDispatcherPlaces(name),
      idOf: (place) => place.id,
    });
    placeAttempts.set(name, attempts);
  }
  return attempts;
}

/** Saves the place once, however often it is asked for. */
export function createPlaceOnce(place: NewDispatcherPlace): Promise<DispatcherPlace> {
  return attemptsOf(place.name).create({
    content: place,
    matches: (made) =>
      made.name === place.name &&
      made.address === place.point.address &&
      made.lat === place.point.lat &&
      made.lng === place.point.lng,
    send: () => createDispatcherPlace(place),
  });
}
