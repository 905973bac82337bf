// One file on purpose: every case mounts the maps against the same fake Google Maps, canvas record,
// container size and colour scheme that the set-up below installs and resets for each test.
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type MockInstance,
} from 'vitest';
import type { Courier, DeliveryOrder, TaxiTrip } from '../../service/types';
import {
  installFakeGoogleMaps,
  type FakeMapRecord,
  type FakeMapsKnobs,
  type FakeMapsRecord,
} from './fake-google-maps.test-support';
import type { DeliveryOperationsMapProps } from '../delivery/delivery-operations-map';

vi.mock('../../service/config', () => ({ appConfig: { GOOGLE_MAPS_API_KEY: 'test-maps-key' } }));
vi.mock('@googlemaps/js-api-loader', () => ({
  setOptions: () => undefined,
  importLibrary: (name: string) =>
    (
      window as unknown as { google: { maps: { importLibrary(name: string): Promise<unknown> } } }
    ).google.maps.importLibrary(name),
}));

// Each test gets the map modules afresh (the library loaders keep their promise per page). They
// load before the case, on real timers (the first load transforms them and may be slow on a busy
// machine), so a case's time covers only its own work.
let maps: MapModules;

interface MapModules {
  readonly delivery: typeof import('../delivery/delivery-operations-map');
  readonly taxi: typeof import('../taxi/taxi-operations-map');
}

async function loadMapModules(): Promise<MapModules> {
  vi.resetModules();
  const [delivery, taxi] = await Promise.all([
    import('../delivery/delivery-operations-map'),
    import('../taxi/taxi-operations-map'),
  ]);
  return { delivery, taxi };
}

beforeAll(async () => {
  await loadMapModules();
}, 180_000);

// The container's size and the system scheme, as the test sets them.
const page = { width: 800, height: 600, dark: false };
const resizeCallbacks = new Set<() => void>();
const schemeListeners = new Set<(event: { matches: boolean }) => void>();

class TestResizeObserver {
  constructor(private readonly callback: () => void) {}
  observe() {
    resizeCallbacks.add(this.callback);
  }
  disconnect() {
    resizeCallbacks.delete(this.callback);
  }
}

function resizeTo(width: number, height: number) {
  page.width = width;
  page.height = height;
  act(() => {
    for (const callback of [...resizeCallbacks]) callback();
  });
}

function switchScheme(dark: boolean) {
  page.dark = dark;
  act(() => {
    for (const listener of [...schemeListeners]) listener({ matches: dark });
  });
}

async function elapse(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

let fake: FakeMapsRecord;
let painted: CanvasRecord;

interface PaintedDisc {
  readonly x: number;
  readonly y: number;
  readonly fill: string;
}

interface CanvasRecord {
  /** Paints so far (each starts by clearing the canvas). */
  paints: number;
  /** The last paint's vehicle discs, captions and icon rotations (radians). */
  discs: PaintedDisc[];
  captions: { text: string; x: number; y: number }[];
  rotations: number[];
}

// jsdom has no canvas: a 2D context that keeps what the vehicle layer copied onto its canvas, in
// CSS pixels. The layer's sprites are canvases named after what they hold.
function recordCanvas(): CanvasRecord {
  const record: CanvasRecord = { paints: 0, discs: [], captions: [], rotations: [] };
  const ignore = () => undefined;
  const context = {
    setTransform: ignore,
    beginPath: ignore,
    arc: ignore,
    fill: ignore,
    stroke: ignore,
    save: ignore,
    restore: ignore,
    translate: ignore,
    scale: ignore,
    roundRect: ignore,
    fillText: ignore,
    measureText: (text: string) => ({ width: text.length * 6 }),
    clearRect: () => {
      record.paints += 1;
      record.discs = [];
      record.captions = [];
      record.rotations = [];
    },
    rotate: (angle: number) => {
      record.rotations.push(angle);
    },
    drawImage: (sprite: HTMLCanvasElement, x: number, y: number, width: number) => {
      const [kind = '', ...rest] = (sprite.dataset.sprite ?? '').split(' ');
      if (kind === 'disc')
        record.discs.push({ x: x + width / 2, y: y + width / 2, fill: rest[1] ?? '' });
      if (kind === 'caption') record.captions.push({ text: rest.join(' '), x, y: y + 9 });
    },
  };
  vi.stubGlobal('Path2D', function Path2D() {
    // The layer only hands it back to the context.
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => context as unknown as CanvasRenderingContext2D,
  );
  return record;
}

/**
 * The view pixel of a position on the fake map (4000 px a degree around its centre), at the whole
 * device pixel the layer draws it on (one device pixel a CSS pixel in jsdom).
 */
function viewPixel(map: FakeMapRecord, lat: number, lng: number) {
  return {
    x: Math.round((lng - map.center.lng) * 4000 + page.width / 2),
    y: Math.round((map.center.lat - lat) * 4000 + page.height / 2),
  };
}

function vehicleEntries(map: FakeMapRecord): (string | null)[] {
  return [...map.element.querySelectorAll('.operations-vehicle-layer li')].map(
    (entry) => entry.textContent,
  );
}
let warn: MockInstance<typeof console.warn>;

beforeEach(async () => {
  maps = await loadMapModules();
  vi.useFakeTimers();
  page.width = 800;
  page.height = 600;
  page.dark = false;
  vi.stubGlobal('ResizeObserver', TestResizeObserver);
  vi.stubGlobal('matchMedia', (query: string) => ({
    media: query,
    get matches() {
      return page.dark;
    },
    addEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => {
      schemeListeners.add(listener);
    },
    removeEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => {
      schemeListeners.delete(listener);
    },
  }));
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ width: page.width, height: page.height, top: 0, left: 0 }) as DOMRect,
  );
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(() => page.width);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(() => page.height);
  painted = recordCanvas();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resizeCallbacks.clear();
  schemeListeners.clear();
  delete (window as { google?: unknown }).google;
  delete window.gm_authFailure;
});

const point = (lat: number, lng: number, address = 'Chorsu bozori') => ({
  lat,
  lng,
  address,
  note: null,
});

function order(id: string, overrides: Partial<Record<string, unknown>> = {}): DeliveryOrder {
  return {
    id,
    code: `DL-${id.toUpperCase()}00`,
    status: 'SEARCHING',
    route: {
      pickup: point(41.31, 69.27),
      dropoff: point(41.33, 69.29, 'Vokzal'),
      distanceM: 3000,
      durationS: 600,
    },
    restaurant: null,
    issueSummary: { open: 0, total: 0, latestReason: null },
    courier: null,
    ...overrides,
  } as unknown as DeliveryOrder;
}

function courier(id: string, lat: number, lng: number, distance: number | null): Courier {
  return {
    id,
    displayName: 'Bobur Aliyev',
    isAvailable: true,
    location: { lat, lng, headingDeg: null, at: 0 },
    distanceToNearestOrderM: distance,
  } as unknown as Courier;
}

function mountDelivery(knobs: FakeMapsKnobs, props: Partial<DeliveryOperationsMapProps> = {}) {
  const { default: DeliveryOperationsMap } = installMaps(knobs, maps.delivery);
  const base: DeliveryOperationsMapProps = {
    orders: [],
    couriers: [],
    selectedOrderId: null,
    onSelect: () => undefined,
    ...props,
  };
  const view = render(<DeliveryOperationsMap {...base} />);
  return {
    rerender: (next: Partial<DeliveryOperationsMapProps>) => {
      Object.assign(base, next);
      view.rerender(<DeliveryOperationsMap {...base} />);
    },
    unmount: view.unmount,
  };
}

// The fake library, as the case wants it, for the modules loaded before the case.
function installMaps<T>(knobs: FakeMapsKnobs, loaded: T): T {
  fake = installFakeGoogleMaps(window, knobs);
  return loaded;
}

function latestMap(): FakeMapRecord {
  const map = fake.latest();
  if (!map) throw new Error('no map was created');
  return map;
}

describe('map creation', () => {
  it('retries after 700 ms and 1400 ms, then shows the load error; the retry starts afresh', async () => {
    mountDelivery({ failImports: 3 });
    await elapse(0);
    expect(fake.imports).toEqual(['maps']);
    await elapse(699);
    expect(fake.imports).toHaveLength(1);
    await elapse(1);
    expect(fake.imports).toHaveLength(2);
    await elapse(1399);
    expect(fake.imports).toHaveLength(2);
    await elapse(1);
    expect(fake.imports).toHaveLength(3);
    expect(warn.mock.calls.map(([text]): unknown => text)).toEqual([
      '[operations-map] load attempt 1 failed',
      '[operations-map] load attempt 2 failed',
      '[operations-map] load attempt 3 failed',
    ]);
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent('Xarita ochilmadi');
    expect(alert).toHaveTextContent(
      "Google xarita yuklanmadi. Internet aloqasini tekshirib, qayta urinib ko'ring.",
    );
    await elapse(10_000);
    expect(fake.imports).toHaveLength(3);

    vi.useRealTimers();
    await userEvent.click(screen.getByRole('button', { name: 'Qayta urinish' }));
    await vi.waitFor(
      () => {
        expect(screen.getByRole('application')).toHaveAttribute('aria-busy', 'false');
      },
      { timeout: 10_000 },
    );
    expect(fake.imports).toHaveLength(4);
  });

  it('waits for a hidden container that grows within 4 s', async () => {
    page.width = 0;
    mountDelivery({});
    await elapse(3_000);
    expect(fake.maps).toHaveLength(0);
    resizeTo(320, 240);
    await elapse(0);
    expect(fake.maps).toHaveLength(1);
    await elapse(0);
    expect(screen.getByRole('application')).toHaveAttribute('aria-busy', 'false');
    expect(warn).not.toHaveBeenCalled();
  });

  it('creates the map over Tashkent with traffic and the light styles', async () => {
    mountDelivery({});
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    expect(map.options).toMatchObject({
      center: { lat: 41.3111, lng: 69.2797 },
      zoom: 12,
      backgroundColor: '#eef0f4',
      clickableIcons: false,
      disableDefaultUI: true,
      gestureHandling: 'greedy',
      keyboardShortcuts: true,
      zoomControl: true,
    });
    expect(map.traffic).toBe(true);
  });

  it('shows the key text at once on a rejected key and tries no further', async () => {
    mountDelivery({ rejectKey: true, withholdTiles: true });
    await elapse(0);
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Google Maps kaliti bu ilova uchun ruxsat etilmagan. API sozlamalarini tekshiring.',
    );
    await elapse(60_000);
    expect(fake.imports).toEqual(['maps']);
    expect(warn).not.toHaveBeenCalled();
  });

  it('restores the page key handler on unmount even after a retry (regression: it kept its own)', async () => {
    const pageHandler = vi.fn();
    window.gm_authFailure = pageHandler;
    const view = mountDelivery({ rejectKey: true });
    await elapse(0);
    vi.useRealTimers();
    await userEvent.click(screen.getByRole('button', { name: 'Qayta urinish' }));
    await vi.waitFor(
      () => {
        expect(screen.getByRole('application')).toHaveAttribute('aria-busy', 'false');
      },
      { timeout: 10_000 },
    );
    expect(window.gm_authFailure).not.toBe(pageHandler);
    view.unmount();
    expect(window.gm_authFailure).toBe(pageHandler);
  });

  it('restyles the map and recolours the route when the system turns dark', async () => {
    mountDelivery({}, { orders: [order('a')], selectedOrderId: 'a' });
    await elapse(0);
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    expect(map.polylines.map((line) => line.strokeColor)).toEqual(['#ffffff', '#4f46e5']);
    switchScheme(true);
    expect(map.optionChanges.at(-1)).toMatchObject({ backgroundColor: '#171a20' });
    expect(JSON.stringify(map.options.styles)).toContain('#171a20');
    expect(map.polylines.map((line) => line.strokeColor)).toEqual(['#0c0d14', '#817cff']);
    expect(fake.routeRequests).toHaveLength(1);
  });
});

describe('road route', () => {
  const assigned = (lat: number) =>
    order('a', {
      status: 'ASSIGNED',
      courier: courier('c1', lat, 69.25, 800),
    });

  async function shownWithRoute(knobs: FakeMapsKnobs = {}) {
    const view = mountDelivery(knobs, {
      orders: [assigned(41.3)],
      selectedOrderId: 'a',
    });
    await elapse(0);
    await elapse(0);
    await elapse(0);
    return view;
  }

  it('asks for a driving route with the pickup as a stopover', async () => {
    await shownWithRoute();
    expect(fake.routeRequests[0]).toMatchObject({
      origin: { lat: 41.3, lng: 69.25 },
      destination: { lat: 41.33, lng: 69.29 },
      waypoints: [{ location: { lat: 41.31, lng: 69.27 }, stopover: true }],
      optimizeWaypoints: false,
      provideRouteAlternatives: false,
      travelMode: 'DRIVING',
      drivingOptions: { trafficModel: 'bestguess' },
      unitSystem: 0,
    });
    expect(latestMap().polylines).toHaveLength(2);
  });

  it('asks again only for a move past the rounding, and every 60 s', async () => {
    const view = await shownWithRoute();
    view.rerender({ orders: [assigned(41.3001)] });
    await elapse(0);
    expect(fake.routeRequests).toHaveLength(1);
    view.rerender({ orders: [assigned(41.301)] });
    await elapse(0);
    expect(fake.routeRequests).toHaveLength(2);
    await elapse(60_000);
    expect(fake.routeRequests).toHaveLength(3);
    // Refreshes of the same subject leave the view alone.
    expect(latestMap().fits).toHaveLength(2);
  });

  it('ignores a stale answer', async () => {
    const view = await shownWithRoute({ route: 'hold' });
    view.rerender({ orders: [assigned(41.301)] });
    await elapse(0);
    const [older, newer] = fake.heldRoutes;
    newer?.release('path');
    await elapse(0);
    const drawn = JSON.stringify(latestMap().polylines[1]?.path);
    older?.release('short');
    await elapse(0);
    expect(JSON.stringify(latestMap().polylines[1]?.path)).toBe(drawn);
    expect(screen.queryByText(/Google yo'nalishni yangilay olmadi/)).toBeNull();
  });

  it('shows the error pill and keeps the old path when a refresh returns under two points', async () => {
    await shownWithRoute();
    fake.knobs = { route: 'short' };
    await elapse(60_000);
    expect(
      screen.getByText("Google yo'nalishni yangilay olmadi. Belgilar haqiqiy joyida qoldi."),
    ).toBeInTheDocument();
    expect(latestMap().polylines).toHaveLength(2);
  });
});

describe('markers and fitting', () => {
  const orders = [
    order('a'),
    order('b', {
      route: { pickup: point(41.35, 69.3), dropoff: null, distanceM: 0, durationS: 0 },
    }),
  ];

  it('fits all once on deselection, and not again for the same ids', async () => {
    const view = mountDelivery({}, { orders, selectedOrderId: 'a' });
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    expect(map.fits.map((fit) => fit.padding)).toEqual([150, 150]);
    view.rerender({ selectedOrderId: null });
    await elapse(0);
    expect(map.fits.map((fit) => fit.padding)).toEqual([150, 150, 100]);
    view.rerender({ orders: [...orders] });
    await elapse(0);
    expect(map.fits).toHaveLength(3);
  });

  it('pans to a selected entry without a dropoff', async () => {
    mountDelivery({}, { orders, selectedOrderId: 'b' });
    await elapse(0);
    await elapse(0);
    expect(latestMap().pans).toEqual([{ lat: 41.35, lng: 69.3 }]);
    expect(latestMap().zooms).toEqual([14]);
  });

  it('draws draft points without widening the fitted bounds', async () => {
    mountDelivery(
      {},
      {
        orders: [orders[0] as DeliveryOrder],
        draftPoints: { dropoff: { lat: 40.1, lng: 70.1, address: 'Uzoq' } },
      },
    );
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    expect(map.fits[0]?.bounds.south).toBe(41.31);
    expect(map.element.querySelector('.operations-draft-pin.dropoff')).toHaveAttribute(
      'title',
      'Uzoq',
    );
  });

  it('labels pins and vehicles', async () => {
    mountDelivery(
      {},
      {
        orders: [
          order('a', {
            restaurant: { code: 'F1' },
            issueSummary: { open: 2, total: 2, latestReason: null },
          }),
        ],
        couriers: [courier('c1', 41.3, 69.2, 1500), courier('c2', 41.32, 69.2, null)],
        selectedOrderId: 'a',
      },
    );
    await elapse(0);
    await elapse(0);
    const pin = screen.getByRole('button', { name: 'DL-A00 buyurtmasini ochish' });
    expect(pin).toHaveClass('delivery-map-pin', 'restaurant', 'selected');
    expect(pin).toHaveAttribute('title', 'DL-A00: Chorsu bozori');
    expect(pin.parentElement).toHaveTextContent('!2');
    expect(screen.getByTitle('Qabul qiluvchi: Vokzal')).toHaveTextContent('Qabul');
    // The couriers are drawn, not elements: the canvas lists them for assistive technology.
    const map = latestMap();
    expect(vehicleEntries(map)).toEqual([
      "\u2068Bobur Aliyev\u2069 — bo'sh, 1,5 km",
      "\u2068Bobur Aliyev\u2069 — bo'sh, —",
    ]);
    await elapse(20);
    const at = [viewPixel(map, 41.3, 69.2), viewPixel(map, 41.32, 69.2)];
    expect(painted.discs).toEqual([
      { ...at[0], fill: '#0891b2' },
      { ...at[1], fill: '#6d28d9' },
    ]);
    expect(painted.captions.map((caption) => [caption.text, caption.y])).toEqual([
      ['1,5 km', at[0]?.y],
      ['—', at[1]?.y],
    ]);
  });
});

describe('vehicle layer', () => {
  const orders = [order('a')];

  it('redraws at most once a frame however many answers arrive in it', async () => {
    const view = mountDelivery({}, { orders, couriers: [courier('c1', 41.3, 69.2, 500)] });
    await elapse(0);
    await elapse(0);
    await elapse(20);
    const before = painted.paints;
    view.rerender({ couriers: [courier('c1', 41.301, 69.2, 500)] });
    view.rerender({ couriers: [courier('c1', 41.302, 69.2, 500)] });
    view.rerender({ couriers: [courier('c1', 41.303, 69.2, 500)] });
    expect(painted.paints).toBe(before);
    await elapse(20);
    expect(painted.paints).toBe(before + 1);
    expect(painted.discs.map((disc) => disc.y)).toEqual([viewPixel(latestMap(), 41.303, 69.2).y]);
  });

  it('keeps one entry per vehicle, rewritten in place as its text changes', async () => {
    const view = mountDelivery(
      {},
      { orders, couriers: [courier('c1', 41.3, 69.2, 500), courier('c2', 41.31, 69.2, 900)] },
    );
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    const first = map.element.querySelector('.operations-vehicle-layer li');
    view.rerender({
      couriers: [courier('c1', 41.3, 69.2, 2500), courier('c3', 41.32, 69.2, null)],
    });
    await elapse(0);
    expect(vehicleEntries(map)).toEqual([
      "\u2068Bobur Aliyev\u2069 — bo'sh, 2,5 km",
      "\u2068Bobur Aliyev\u2069 — bo'sh, —",
    ]);
    expect(map.element.querySelector('.operations-vehicle-layer li')).toBe(first);
    // One layer however many vehicles; the pins are overlays of their own.
    expect(map.overlays).toHaveLength(2);
  });

  it("shows a vehicle's title while the pointer is over it, and none elsewhere", async () => {
    mountDelivery({}, { orders, couriers: [courier('c1', 41.3, 69.2, 500)] });
    await elapse(0);
    await elapse(0);
    await elapse(20);
    const map = latestMap();
    const disc = painted.discs[0];
    if (!disc) throw new Error('no courier was drawn');
    const move = (x: number, y: number) => {
      map.element.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y }));
    };
    move(disc.x, disc.y);
    expect(map.element).toHaveAttribute('title', "\u2068Bobur Aliyev\u2069 — bo'sh");
    move(disc.x - 40, disc.y);
    expect(map.element).not.toHaveAttribute('title');
  });

  it('is taken off the map with the map', async () => {
    const view = mountDelivery({}, { orders, couriers: [courier('c1', 41.3, 69.2, 500)] });
    await elapse(0);
    await elapse(0);
    const map = latestMap();
    view.unmount();
    expect(map.overlays).toHaveLength(0);
    expect(map.element.querySelector('.operations-vehicle-layer')).toBeNull();
  });
});

describe('taxi markers', () => {
  it.each([
    [
      { isAvailable: false, activeTrip: null, headingDeg: null },
      '\u2068Jamshid\u2069 — band, Band',
      [],
    ],
    [
      {
        isAvailable: false,
        activeTrip: { id: 't', code: 'TX-5123', status: 'ASSIGNED' },
        headingDeg: 45,
      },
      '\u2068Jamshid\u2069 — band, 5123',
      [Math.PI / 4],
    ],
    [
      { isAvailable: true, activeTrip: null, headingDeg: null },
      "\u2068Jamshid\u2069 — bo'sh, 800 m",
      [],
    ],
  ])('a driver %j reads %j', async (driver, entry, rotations) => {
    const { default: TaxiOperationsMap } = installMaps({}, maps.taxi);
    const trip = { ...order('t'), code: 'TX-1' } as unknown as TaxiTrip;
    render(
      <TaxiOperationsMap
        trips={[trip]}
        drivers={[
          {
            id: 'd1',
            displayName: 'Jamshid',
            isAvailable: driver.isAvailable,
            activeTrip: driver.activeTrip,
            distanceToNearestTripM: 800,
            location: { lat: 41.3, lng: 69.2, headingDeg: driver.headingDeg, at: 0 },
          } as unknown as TaxiTrip['driver'] & object,
        ]}
        selectedTripId={null}
        onSelect={() => undefined}
      />,
    );
    await elapse(0);
    await elapse(0);
    expect(vehicleEntries(latestMap())).toEqual([entry]);
    await elapse(20);
    expect(painted.captions.map((caption) => caption.text)).toEqual([entry.split(', ')[1]]);
    expect(painted.rotations).toEqual(rotations);
    expect(screen.getByRole('button', { name: 'TX-1 safarini ochish' })).toHaveClass(
      'taxi-trip-pin',
    );
  });
});
