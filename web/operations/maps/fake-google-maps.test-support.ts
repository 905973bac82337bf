// Test tooling: a stand-in for the parts of the Maps JavaScript API the operations maps use. It
// records what the client asks of it, and knobs script its answers. One function with no outside
// references, so the e2e stand-in can serve its source as the Maps script and Vitest can install
// it in jsdom.

export type FakeRouteAnswer = 'path' | 'short' | 'none' | 'fail' | 'hold';
export type FakeGeocodeAnswer = 'found' | 'untitled' | 'none' | 'fail' | 'hold';

export interface FakeMapsKnobs {
  /** Calls the page's gm_authFailure right after the first library loads. */
  readonly rejectKey?: boolean;
  /** The next this many library imports reject (jsdom; the stand-in fails the script instead). */
  readonly failImports?: number;
  /** Maps never report "tilesloaded" until `emitTilesLoaded`. */
  readonly withholdTiles?: boolean;
  readonly route?: FakeRouteAnswer;
  readonly geocode?: FakeGeocodeAnswer;
}

export interface FakeLatLng {
  lat(): number;
  lng(): number;
}

export interface FakeBoundsRecord {
  readonly north: number;
  readonly south: number;
  readonly east: number;
  readonly west: number;
}

export interface FakeMapRecord {
  readonly element: HTMLElement;
  options: Record<string, unknown>;
  readonly optionChanges: Record<string, unknown>[];
  center: { lat: number; lng: number };
  zoom: number;
  readonly overlays: unknown[];
  readonly polylines: Record<string, unknown>[];
  readonly fits: { bounds: FakeBoundsRecord; padding: unknown }[];
  readonly pans: { lat: number; lng: number }[];
  readonly zooms: number[];
  readonly resizes: number[];
  readonly listeners: Map<string, Set<(event?: unknown) => void>>;
  traffic: boolean;
}

export interface FakeMapsRecord {
  knobs: FakeMapsKnobs;
  readonly imports: string[];
  readonly maps: FakeMapRecord[];
  readonly routeRequests: Record<string, unknown>[];
  readonly geocodeRequests: Record<string, unknown>[];
  /** Route answers held back by the "hold" knob, released in order. */
  readonly heldRoutes: { release(answer: Exclude<FakeRouteAnswer, 'hold'>): void }[];
  /** Geocoder answers held back by the "hold" knob, in the order they were asked for. */
  readonly heldGeocodes: { release(answer: Exclude<FakeGeocodeAnswer, 'hold'>): void }[];
  emitTilesLoaded(): void;
  rejectKey(): void;
  /** A click on the newest map at this position. */
  clickMap(lat: number, lng: number): void;
  /** The newest map's record. */
  latest(): FakeMapRecord | undefined;
}

declare global {
  interface Window {
    __fakeGoogleMaps?: FakeMapsRecord;
    gm_authFailure?: () => void;
  }
}

// Pixels per degree of the fake projection, so overlays and clicks agree on positions.
export function installFakeGoogleMaps(target: Window, knobs: FakeMapsKnobs): FakeMapsRecord {
  const SCALE = 4000;
  const FIT_ZOOM = 17;
  const holder = target as unknown as { google?: { maps?: Record<string, unknown> } };
  holder.google ??= {};
  // The loader keeps a reference to this object: add to it rather than replace it.
  holder.google.maps ??= {};
  const namespace = holder.google.maps;
  let failuresLeft = knobs.failImports ?? 0;
  let keyRejected = false;

  const later = (run: () => void) => {
    target.setTimeout(run, 0);
  };

  const latLng = (lat: number, lng: number): FakeLatLng =>
    ({
      lat: () => lat,
      lng: () => lng,
      toJSON: () => ({ lat, lng }),
    }) as FakeLatLng;

  const literal = (point: unknown): { lat: number; lng: number } => {
    const value = point as { lat: number | (() => number); lng: number | (() => number) };
    return {
      lat: typeof value.lat === 'function' ? value.lat() : value.lat,
      lng: typeof value.lng === 'function' ? value.lng() : value.lng,
    };
  };

  const listenersOf = (instance: object): Map<string, Set<(event?: unknown) => void>> => {
    const carrier = instance as { __listeners?: Map<string, Set<(event?: unknown) => void>> };
    carrier.__listeners ??= new Map();
    return carrier.__listeners;
  };

  const emit = (instance: object, name: string, event?: unknown) => {
    for (const handler of [...(listenersOf(instance).get(name) ?? [])]) handler(event);
  };

  const addListener = (instance: object, name: string, handler: (event?: unknown) => void) => {
    const listeners = listenersOf(instance);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    set.add(handler);
    const entry = set;
    return {
      remove: () => {
        entry.delete(handler);
      },
    };
  };

  const record: FakeMapsRecord = {
    knobs,
    imports: [],
    maps: [],
    routeRequests: [],
    geocodeRequests: [],
    heldRoutes: [],
    heldGeocodes: [],
    emitTilesLoaded: () => {
      for (const map of mapObjects) emit(map, 'tilesloaded');
    },
    rejectKey: () => {
      keyRejected = true;
      target.gm_authFailure?.();
    },
    clickMap: (lat: number, lng: number) => {
      const map = mapObjects.at(-1);
      if (map) emit(map, 'click', { latLng: latLng(lat, lng) });
    },
    latest: () => record.maps.at(-1),
  };
  const mapObjects: object[] = [];

  class FakeMap {
    readonly __record: FakeMapRecord;
    readonly __panes: { overlayMouseTarget: HTMLElement; overlayLayer: HTMLElement };
    readonly __surface: HTMLElement;

    constructor(container: HTMLElement, options: Record<string, unknown>) {
      const surface = target.document.createElement('div');
      surface.className = 'fake-google-map';
      surface.style.cssText = 'position:absolute;inset:0;overflow:hidden;';
      const pane = target.document.createElement('div');
      pane.style.cssText = 'position:absolute;left:50%;top:50%;';
      surface.append(pane);
      container.append(surface);
      const center = literal(options.center ?? { lat: 0, lng: 0 });
      this.__record = {
        element: container,
        options: { ...options },
        optionChanges: [],
        center,
        zoom: typeof options.zoom === 'number' ? options.zoom : 0,
        overlays: [],
        polylines: [],
        fits: [],
        pans: [],
        zooms: [],
        resizes: [],
        listeners: listenersOf(this),
        traffic: false,
      };
      this.__panes = { overlayMouseTarget: pane, overlayLayer: pane };
      this.__surface = surface;
      record.maps.push(this.__record);
      mapObjects.push(this);
      surface.addEventListener('click', (event) => {
        if (event.target !== surface) return;
        const box = surface.getBoundingClientRect();
        const x = event.clientX - box.left - box.width / 2;
        const y = event.clientY - box.top - box.height / 2;
        const at = this.__record.center;
        emit(this, 'click', { latLng: latLng(at.lat - y / SCALE, at.lng + x / SCALE) });
      });
      if (knobs.withholdTiles !== true)
        later(() => {
          emit(this, 'tilesloaded');
        });
    }

    addListener(name: string, handler: (event?: unknown) => void) {
      return addListener(this, name, handler);
    }

    getDiv() {
      return this.__record.element;
    }

    // As the real map does when its centre or zoom changes.
    __moved() {
      for (const overlay of [...this.__record.overlays]) (overlay as FakeOverlayView).draw();
      emit(this, 'bounds_changed');
    }

    setOptions(options: Record<string, unknown>) {
      this.__record.options = { ...this.__record.options, ...options };
      this.__record.optionChanges.push({ ...options });
    }

    getCenter() {
      return latLng(this.__record.center.lat, this.__record.center.lng);
    }

    setCenter(center: unknown) {
      this.__record.center = literal(center);
      this.__moved();
    }

    getZoom() {
      return this.__record.zoom;
    }

    setZoom(zoom: number) {
      this.__record.zoom = zoom;
      this.__record.zooms.push(zoom);
      this.__moved();
    }

    panTo(position: unknown) {
      const point = literal(position);
      this.__record.center = point;
      this.__record.pans.push(point);
      this.__moved();
    }

    fitBounds(bounds: FakeBounds, padding: unknown) {
      this.__record.fits.push({ bounds: bounds.toJSON(), padding });
      this.__record.center = bounds.center();
      this.__record.zoom = FIT_ZOOM;
      this.__moved();
      later(() => {
        emit(this, 'idle');
      });
    }
  }

  class FakeBounds {
    north = -90;
    south = 90;
    east = -180;
    west = 180;
    extend(point: unknown) {
      const { lat, lng } = literal(point);
      this.north = Math.max(this.north, lat);
      this.south = Math.min(this.south, lat);
      this.east = Math.max(this.east, lng);
      this.west = Math.min(this.west, lng);
      return this;
    }
    isEmpty() {
      return this.north < this.south;
    }
    center() {
      return { lat: (this.north + this.south) / 2, lng: (this.east + this.west) / 2 };
    }
    toJSON(): FakeBoundsRecord {
      return { north: this.north, south: this.south, east: this.east, west: this.west };
    }
  }

  class FakeOverlayView {
    __map: FakeMap | null = null;
    onAdd() {}
    draw() {}
    onRemove() {}
    setMap(map: FakeMap | null) {
      if (this.__map) {
        const overlays = this.__map.__record.overlays;
        overlays.splice(overlays.indexOf(this), 1);
        this.__map = null;
        this.onRemove();
      }
      if (map) {
        this.__map = map;
        map.__record.overlays.push(this);
        this.onAdd();
        this.draw();
      }
    }
    getMap() {
      return this.__map;
    }
    getPanes() {
      return this.__map?.__panes ?? null;
    }
    getProjection() {
      const map = this.__map;
      if (!map) return null;
      // The pane sits at the middle of the map's view.
      const fromLatLngToDivPixel = (position: unknown) => {
        const point = literal(position);
        const at = map.__record.center;
        return { x: (point.lng - at.lng) * SCALE, y: (at.lat - point.lat) * SCALE };
      };
      return {
        fromLatLngToDivPixel,
        fromLatLngToContainerPixel: (position: unknown) => {
          const pixel = fromLatLngToDivPixel(position);
          return {
            x: pixel.x + map.__surface.clientWidth / 2,
            y: pixel.y + map.__surface.clientHeight / 2,
          };
        },
      };
    }
  }

  class FakeTrafficLayer {
    setMap(map: FakeMap | null) {
      for (const each of record.maps) if (each !== map?.__record) each.traffic = false;
      if (map) map.__record.traffic = true;
    }
  }

  class FakePolyline {
    __options: Record<string, unknown>;
    __map: FakeMap | null = null;
    constructor(options: Record<string, unknown>) {
      this.__options = { ...options };
    }
    setMap(map: FakeMap | null) {
      if (this.__map) {
        const lines = this.__map.__record.polylines;
        const index = lines.indexOf(this.__options);
        if (index >= 0) lines.splice(index, 1);
      }
      this.__map = map;
      if (map) map.__record.polylines.push(this.__options);
    }
    setOptions(options: Record<string, unknown>) {
      Object.assign(this.__options, options);
    }
  }

  const routeAnswer = (request: Record<string, unknown>, answer: FakeRouteAnswer) => {
    const stops = [
      literal(request.origin),
      ...((request.waypoints ?? []) as { location: unknown }[]).map((stop) =>
        literal(stop.location),
      ),
      literal(request.destination),
    ];
    if (answer === 'fail') return Promise.reject(new Error('DirectionsService: NOT_FOUND'));
    if (answer === 'none') return Promise.resolve({ routes: [] });
    const path =
      answer === 'short'
        ? [latLng(stops[0]?.lat ?? 0, stops[0]?.lng ?? 0)]
        : stops.flatMap((stop, index) => {
            const next = stops[index + 1];
            if (!next) return [latLng(stop.lat, stop.lng)];
            // A bend between stops, as roads have.
            return [latLng(stop.lat, stop.lng), latLng(stop.lat, (stop.lng + next.lng) / 2)];
          });
    return Promise.resolve({ routes: [{ overview_path: path }] });
  };

  class FakeDirectionsService {
    route(request: Record<string, unknown>) {
      record.routeRequests.push(request);
      const answer = record.knobs.route ?? 'path';
      if (answer !== 'hold') return routeAnswer(request, answer);
      return new Promise((resolve, reject) => {
        record.heldRoutes.push({
          release: (held) => {
            routeAnswer(request, held).then(resolve, reject);
          },
        });
      });
    }
  }

  const geocodeAnswer = (answer: Exclude<FakeGeocodeAnswer, 'hold'>) => {
    if (answer === 'fail') return Promise.reject(new Error('Geocoder: ERROR'));
    if (answer === 'none') return Promise.resolve({ results: [] });
    const components =
      answer === 'found'
        ? [
            { long_name: '5', types: ['street_number'] },
            { long_name: 'Chorsu bozori', types: ['establishment', 'point_of_interest'] },
            { long_name: 'Toshkent', types: ['locality'] },
          ]
        : [{ long_name: 'Toshkent', types: ['locality'] }];
    return Promise.resolve({
      results: [
        {
          address_components: components,
          formatted_address: "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent",
          place_id: 'fake-place-chorsu',
        },
      ],
    });
  };

  class FakeGeocoder {
    geocode(request: Record<string, unknown>) {
      record.geocodeRequests.push(request);
      const answer = record.knobs.geocode ?? 'found';
      if (answer !== 'hold') return geocodeAnswer(answer);
      return new Promise((resolve, reject) => {
        record.heldGeocodes.push({
          release: (held) => {
            geocodeAnswer(held).then(resolve, reject);
          },
        });
      });
    }
  }

  const libraries: Record<string, Record<string, unknown>> = {
    maps: {
      Map: FakeMap,
      TrafficLayer: FakeTrafficLayer,
      OverlayView: FakeOverlayView,
      Polyline: FakePolyline,
    },
    routes: {
      DirectionsService: FakeDirectionsService,
      TravelMode: { DRIVING: 'DRIVING' },
      TrafficModel: { BEST_GUESS: 'bestguess' },
    },
    geocoding: { Geocoder: FakeGeocoder },
    core: { LatLngBounds: FakeBounds, UnitSystem: { METRIC: 0, IMPERIAL: 1 } },
  };

  Object.assign(namespace, {
    Map: FakeMap,
    OverlayView: FakeOverlayView,
    Polyline: FakePolyline,
    TrafficLayer: FakeTrafficLayer,
    LatLngBounds: FakeBounds,
    UnitSystem: { METRIC: 0, IMPERIAL: 1 },
    ControlPosition: { RIGHT_BOTTOM: 'RIGHT_BOTTOM' },
    TravelMode: { DRIVING: 'DRIVING' },
    TrafficModel: { BEST_GUESS: 'bestguess' },
    event: {
      addListener,
      addListenerOnce: (instance: object, name: string, handler: (event?: unknown) => void) => {
        const listener = addListener(instance, name, (event) => {
          listener.remove();
          handler(event);
        });
        return listener;
      },
      trigger: (instance: object, name: string) => {
        if (name === 'resize' && instance instanceof FakeMap) {
          instance.__record.resizes.push(instance.__record.resizes.length + 1);
        }
        emit(instance, name);
      },
      clearInstanceListeners: (instance: object) => {
        listenersOf(instance).clear();
      },
    },
    importLibrary: (name: string) => {
      record.imports.push(name);
      if (failuresLeft > 0) {
        failuresLeft -= 1;
        return Promise.reject(new Error(`The Google Maps JavaScript API could not load.`));
      }
      const library = libraries[name];
      if (!library) return Promise.reject(new Error(`unknown library ${name}`));
      if (record.knobs.rejectKey === true && !keyRejected)
        later(() => {
          record.rejectKey();
        });
      return Promise.resolve(library);
    },
  });
  target.__fakeGoogleMaps = record;
  return record;
}
