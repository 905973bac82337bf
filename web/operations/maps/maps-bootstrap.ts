/// <reference types="google.maps" />
// The Maps JavaScript API bootstrap: loader settings, one loader per library, reverse geocoding,
// the HTML overlay and the dispatcher's draft pin. The Maps script itself is fetched only when a
// map first asks for a library.
import { importLibrary, setOptions } from '@googlemaps/js-api-loader';
import { appConfig } from '../../service/config';

export const DEFAULT_MAP_CENTER: google.maps.LatLngLiteral = Object.freeze({
  lat: 41.3111,
  lng: 69.2797,
});

const MAPS_KEY_ENTRY = 'GOOGLE_MAPS_API_KEY';
const MAPS_VERSION = 'quarterly';
const MAPS_LANGUAGE = 'uz';
const MAPS_REGION = 'UZ';

export const MAPS_CONFIGURATION_FAILED_TEXT = 'Google Maps loader configuration failed.';
export const NO_ADDRESS_TEXT = 'No address was found for this point.';

let configured = false;

/** Applies the loader settings once per page; throws when the build carries no maps key. */
export function configureMapsLoader(): void {
  if (configured) return;
  const key = appConfig.GOOGLE_MAPS_API_KEY.trim();
  if (key === '') throw new Error(`${MAPS_KEY_ENTRY} is not configured: the maps need a key.`);
  setOptions({ key, v: MAPS_VERSION, language: MAPS_LANGUAGE, region: MAPS_REGION });
  configured = true;
}

type LibraryName = 'maps' | 'routes' | 'geocoding';

function libraryLoader<N extends LibraryName>(name: N) {
  let pending: Promise<google.maps.ImportLibraryMap[N]> | null = null;
  return (): Promise<google.maps.ImportLibraryMap[N]> => {
    if (pending) return pending;
    try {
      configureMapsLoader();
    } catch (error) {
      return Promise.reject(
        error instanceof Error ? error : new Error(MAPS_CONFIGURATION_FAILED_TEXT),
      );
    }
    const loading = importLibrary(name).catch((error: unknown) => {
      // Dropped before the rejection passes on, so the next call tries again.
      if (pending === loading) pending = null;
      throw error;
    });
    pending = loading;
    return loading;
  };
}

export const loadMapsLibrary = libraryLoader('maps');
export const loadRoutesLibrary = libraryLoader('routes');
export const loadGeocodingLibrary = libraryLoader('geocoding');

export interface GeocodedPoint {
  readonly lat: number;
  readonly lng: number;
  readonly title: string;
  readonly address: string;
  readonly placeId: string;
}

const TITLE_TYPES = [
  'premise',
  'establishment',
  'point_of_interest',
  'route',
  'neighborhood',
  'sublocality',
];

/** The name a dispatcher recognises: a building, place or street, else the address's first part. */
export function geocodeTitle(result: google.maps.GeocoderResult): string {
  const named = result.address_components.find((component) =>
    component.types.some((type) => TITLE_TYPES.includes(type)),
  );
  if (named) return named.long_name;
  return result.formatted_address.split(',')[0] ?? result.formatted_address;
}

export async function reverseGeocodePoint(
  point: google.maps.LatLngLiteral,
): Promise<GeocodedPoint> {
  const { Geocoder } = await loadGeocodingLibrary();
  const { results } = await new Geocoder().geocode({ location: point, region: MAPS_REGION });
  const first = results[0];
  if (!first) throw new Error(NO_ADDRESS_TEXT);
  return {
    lat: point.lat,
    lng: point.lng,
    title: geocodeTitle(first),
    address: first.formatted_address,
    placeId: first.place_id,
  };
}

export type OverlayAnchor = 'bottom' | 'center';

const ANCHOR_TRANSFORMS: Record<OverlayAnchor, string> = {
  bottom: 'translate(-50%, -100%)',
  // The vehicle disc's centre, 17 px from the marker's left edge, stands on the position.
  center: 'translate(-17px, -50%)',
};

/** An overlay that can be moved and given new content in place of being rebuilt. */
export interface HtmlMapOverlay extends google.maps.OverlayView {
  update(position: google.maps.LatLngLiteral, element?: HTMLElement, anchor?: OverlayAnchor): void;
}

type OverlayClass = new (
  position: google.maps.LatLngLiteral,
  element: HTMLElement,
  anchor: OverlayAnchor,
) => HtmlMapOverlay;

let overlayClass: OverlayClass | null = null;

// OverlayView exists only once the "maps" library has loaded, so the class is made on first use.
function makeOverlayClass(): OverlayClass {
  return class HtmlOverlay extends google.maps.OverlayView implements HtmlMapOverlay {
    private readonly wrapper = document.createElement('div');

    constructor(
      private position: google.maps.LatLngLiteral,
      element: HTMLElement,
      anchor: OverlayAnchor,
    ) {
      super();
      this.wrapper.className = 'delivery-map-overlay';
      this.wrapper.style.position = 'absolute';
      this.wrapper.style.transform = ANCHOR_TRANSFORMS[anchor];
      this.wrapper.append(element);
    }

    update(position: google.maps.LatLngLiteral, element?: HTMLElement, anchor?: OverlayAnchor) {
      this.position = position;
      if (element) this.wrapper.replaceChildren(element);
      if (anchor) this.wrapper.style.transform = ANCHOR_TRANSFORMS[anchor];
      this.draw();
    }

    override onAdd(): void {
      this.getPanes()?.overlayMouseTarget.append(this.wrapper);
    }

    override draw(): void {
      // No projection before the overlay is on a map.
      const projection = this.getProjection() as google.maps.MapCanvasProjection | null;
      const pixel = projection?.fromLatLngToDivPixel(this.position);
      if (!pixel) return;
      this.wrapper.style.left = `${pixel.x}px`;
      this.wrapper.style.top = `${pixel.y}px`;
    }

    override onRemove(): void {
      this.wrapper.remove();
    }
  };
}

/** An overlay showing `element` at `position`; attach it with its setMap. */
export function createMapOverlay(
  position: google.maps.LatLngLiteral,
  element: HTMLElement,
  anchor: OverlayAnchor,
): HtmlMapOverlay {
  overlayClass ??= makeOverlayClass();
  return new overlayClass(position, element, anchor);
}

export function clearMapOverlays(overlays: readonly google.maps.OverlayView[]): void {
  for (const overlay of overlays) overlay.setMap(null);
}

export type DraftKind = 'pickup' | 'dropoff';

const DRAFT_PIN_TEXTS: Record<DraftKind, { letter: string; caption: string; title: string }> = {
  pickup: { letter: 'A', caption: 'Qayerdan', title: 'Olib ketish' },
  dropoff: { letter: 'B', caption: 'Qayerga', title: 'Borish' },
};

export function createDraftPin(kind: DraftKind, address?: string | null): HTMLElement {
  const texts = DRAFT_PIN_TEXTS[kind];
  const pin = document.createElement('div');
  pin.className = `operations-draft-pin ${kind}`;
  pin.title = address !== undefined && address !== null && address !== '' ? address : texts.title;
  const head = document.createElement('span');
  head.className = 'operations-draft-pin-head';
  head.textContent = texts.letter;
  const caption = document.createElement('span');
  caption.className = 'operations-draft-pin-caption';
  caption.textContent = texts.caption;
  pin.append(head, caption);
  return pin;
}

const kilometres = new Intl.NumberFormat('uz-UZ', {
  minimumFractionDigits: 1,
  maximumFractionDigits: 1,
});

/** "—" for no distance, whole metres below a kilometre, else kilometres with one decimal. */
export function formatDistance(metres: number | null): string {
  if (metres === null) return '—';
  const whole = Math.round(metres);
  // 999.6 m rounds to a kilometre, not to "1000 m".
  if (whole < 1000) return `${whole} m`;
  return `${kilometres.format(metres / 1000)} km`;
}
