import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Caller, NewTaxiTrip } from '../../service/types';
import type { GeocodedPoint } from '../maps/maps-bootstrap';
import { useDispatchDraft, type Geocoder } from './use-dispatch-draft';
import { DispatcherOrderComposer } from './dispatcher-order-composer';
import { AttemptKeys } from '../../service/write-outcome';
import {
  composerReady,
  type DispatchKind,
  type DraftPoint,
  type DraftPoints,
  type PointKind,
} from './order-composer-model';

const api = vi.hoisted(() => ({
  listDispatcherCallers: vi.fn(),
  listDispatcherPlaces: vi.fn(),
  createDispatcherPlace: vi.fn(),
  deleteDispatcherPlace: vi.fn(),
  createTaxiTrip: vi.fn(),
  createDeliveryOrder: vi.fn(),
}));
vi.mock('../../service/endpoints', () => api);
vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const CHORSU: DraftPoint = { lat: 41.3262, lng: 69.2348, address: 'Chorsu bozori, Toshkent' };
const VOKZAL: DraftPoint = { lat: 41.2919, lng: 69.2867, address: "Temir yo'l vokzali" };

function callerJson(overrides: Partial<Caller> = {}): Caller {
  const spot = (index: number) => ({
    key: `loc-${index}`,
    label: index === 0 ? 'Uy' : null,
    address: `Chilonzor ${index + 1}-kvartal, Toshkent`,
    lat: 41.28 + index / 1000,
    lng: 69.2,
    placeId: index === 0 ? 'place-home' : null,
    source: 'TRIP_HISTORY' as const,
    useCount: 10 - index,
    lastUsedAt: null,
    kinds: ['RIDE' as const],
  });
  const order = (index: number) => ({
    id: `o-${index}`,
    code: `TX-${100 + index}`,
    kind: index % 2 === 0 ? ('RIDE' as const) : ('DELIVERY' as const),
    status: 'COMPLETED' as const,
    pickupAddress: 'Chorsu',
    dropoffAddress: index === 0 ? null : 'Vokzal',
    createdAt: '2025-01-10T08:00:00.000Z',
  });
  return {
    id: 'u-dilnoza',
    displayName: 'Dilnoza Yusupova',
    username: null,
    phone: '998901234567',
    avatarUrl: null,
    orderCount: 14,
    recentOrders: Array.from({ length: 8 }, (_, index) => order(index)),
    locations: Array.from({ length: 10 }, (_, index) => spot(index)),
    ...overrides,
  };
}

function Host({ kind, initial }: { kind: DispatchKind; initial: DraftPoints }) {
  const [points, setPoints] = useState<DraftPoints>(initial);
  const [pickMode, setPickMode] = useState<PointKind | null>(null);
  const [nonce] = useState(() => new AttemptKeys());
  return (
    <DispatcherOrderComposer
      kind={kind}
      attempts={nonce}
      points={points}
      pickMode={pickMode}
      resolvingPoints={[]}
      onPickModeChange={setPickMode}
      onPointChange={(pointKind, point) => {
        setPoints((current) => ({ ...current, [pointKind]: point }));
      }}
      onClose={() => undefined}
      onCreated={() => undefined}
    />
  );
}

function renderComposer(kind: DispatchKind, initial: DraftPoints = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const user = userEvent.setup();
  render(
    <QueryClientProvider client={client}>
      <Host kind={kind} initial={initial} />
    </QueryClientProvider>,
  );
  return { user, phone: screen.getByPlaceholderText('+998 90 123 45 67') };
}

afterEach(cleanup);

beforeEach(() => {
  for (const mock of Object.values(api)) mock.mockReset();
  api.listDispatcherPlaces.mockResolvedValue([]);
  api.listDispatcherCallers.mockImplementation((digits: string) =>
    Promise.resolve(
      digits === '998901234567' || digits === '99890'
        ? [callerJson()]
        : digits === '998935554433'
          ? [callerJson({ id: 'u-olim', displayName: 'Olim Karimov', phone: '998935554433' })]
          : [],
    ),
  );
});

describe('composerReady', () => {
  const caller = callerJson();
  const base = {
    caller,
    points: { pickup: CHORSU, dropoff: VOKZAL },
    resolvingPoints: [],
    creating: false,
    recipientName: 'Olim',
    recipientPhone: '+998935554433',
  };
  it.each([
    ['taxi', {}, true],
    ['taxi', { points: { pickup: CHORSU } }, true],
    ['taxi', { points: { dropoff: VOKZAL } }, false],
    ['taxi', { caller: null }, false],
    ['taxi', { creating: true }, false],
    ['taxi', { resolvingPoints: ['pickup'] }, false],
    ['taxi', { resolvingPoints: ['dropoff'] }, false],
    ['taxi', { resolvingPoints: ['pickup', 'dropoff'] }, false],
    ['delivery', {}, true],
    ['delivery', { points: { pickup: CHORSU } }, false],
    ['delivery', { recipientName: '   ' }, false],
    ['delivery', { recipientPhone: '' }, false],
    ['delivery', { caller: null }, false],
    ['delivery', { resolvingPoints: ['dropoff'] }, false],
  ] as const)('%s with %j: %s', (kind, change, ready) => {
    expect(composerReady({ ...base, kind, ...change })).toBe(ready);
  });
});

// These type whole addresses and phone numbers key by key, which takes a while on a busy machine.
const TYPING_CASE = { timeout: 60_000 };

describe('DispatcherOrderComposer', TYPING_CASE, () => {
  it('looks callers up from five digits only', async () => {
    const { user, phone } = renderComposer('taxi');
    await user.type(phone, '9989');
    expect(api.listDispatcherCallers).not.toHaveBeenCalled();
    await user.type(phone, '0');
    expect(await screen.findByRole('button', { name: /Dilnoza Yusupova/ })).toHaveTextContent(
      '+998 90 123 45 67 · 14 ta buyurtma',
    );
    expect(api.listDispatcherCallers).toHaveBeenCalledWith('99890', expect.any(AbortSignal));
  });

  it('drops the chosen caller when a digit of the number changes', async () => {
    const { user, phone } = renderComposer('taxi');
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    expect(screen.getByText('14 ta tarix')).toBeInTheDocument();
    await user.type(phone, '{Backspace}8');
    expect(screen.queryByText('14 ta tarix')).not.toBeInTheDocument();
    expect(
      await screen.findByText('Bu raqam bilan Tavlo foydalanuvchisi topilmadi.'),
    ).toBeInTheDocument();
  });

  it('lists the first 8 known addresses and the first 6 earlier orders', async () => {
    const { user, phone } = renderComposer('taxi');
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const known = screen.getByText('Mijozning tanish manzillari').parentElement;
    if (!known) throw new Error('no known addresses');
    expect(within(known).getAllByRole('listitem')).toHaveLength(8);
    const history = screen.getByText('Oldingi buyurtmalar').parentElement;
    if (!history) throw new Error('no history');
    expect(within(history).getAllByRole('listitem')).toHaveLength(6);
    expect(within(history).getByText('Chorsu → Manzilsiz')).toBeInTheDocument();
  });

  it('sends a taxi without B with no dropoff key, with the label a point was chosen by', async () => {
    api.createTaxiTrip.mockResolvedValue({ id: 't-1', code: 'TX-5101' });
    const { user, phone } = renderComposer('taxi');
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const home = screen.getByText('Mijozning tanish manzillari').parentElement;
    if (!home) throw new Error('no known addresses');
    await user.click(within(home).getAllByRole('button', { name: 'A' })[0] as HTMLElement);
    expect(screen.getByLabelText('Uy')).toHaveValue('Chilonzor 1-kvartal, Toshkent');
    await user.click(screen.getByRole('button', { name: 'Buyurtma yaratish' }));
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(1);
    });
    const [trip] = api.createTaxiTrip.mock.calls[0] as [Record<string, unknown>];
    expect(trip).not.toHaveProperty('dropoff');
    expect(trip).toMatchObject({
      callerPhone: '998901234567',
      contactPhone: '998901234567',
      pickup: {
        lat: 41.28,
        lng: 69.2,
        address: 'Chilonzor 1-kvartal, Toshkent',
        placeId: 'place-home',
        title: 'Uy',
      },
      vehicleClass: 'ECONOMY',
      passengerCount: 1,
      allowOffers: true,
    });
  });

  it.each([
    ['an emptied count is left out, not sent as zero passengers', '', undefined],
    ['a count entered is sent as entered', '3', 3],
  ])('%s', async (_case, typed, sent) => {
    api.createTaxiTrip.mockResolvedValue({ id: 't-1', code: 'TX-5101' });
    const { user, phone } = renderComposer('taxi', { pickup: CHORSU });
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const passengers = screen.getByLabelText("Yo'lovchilar");
    await user.clear(passengers);
    if (typed !== '') await user.type(passengers, typed);
    await user.click(screen.getByRole('button', { name: 'Buyurtma yaratish' }));
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(1);
    });
    const [trip] = api.createTaxiTrip.mock.calls[0] as [Record<string, unknown>];
    expect(trip.passengerCount).toBe(sent);
    expect('passengerCount' in trip).toBe(sent !== undefined);
  });

  it('sends the caller as the sender and the same nonce again after a failed attempt', async () => {
    api.createDeliveryOrder
      .mockRejectedValueOnce(new Error('Ichki xatolik'))
      .mockResolvedValueOnce({ id: 'd-1', code: 'DL-5101' });
    const { user, phone } = renderComposer('delivery', { pickup: CHORSU, dropoff: VOKZAL });
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    await user.type(screen.getByPlaceholderText('Ism'), '  Olim  ');
    await user.type(screen.getByPlaceholderText('+998...'), '+998935554433');
    const create = screen.getByRole('button', { name: 'Buyurtma yaratish' });
    await user.click(create);
    await waitFor(() => {
      expect(create).toBeEnabled();
    });
    await user.click(create);
    await waitFor(() => {
      expect(api.createDeliveryOrder).toHaveBeenCalledTimes(2);
    });
    const [first, second] = api.createDeliveryOrder.mock.calls.map(
      ([order]) => order as Record<string, unknown>,
    );
    expect(first).toEqual({
      callerPhone: '998901234567',
      pickup: CHORSU,
      dropoff: VOKZAL,
      parcelSize: 'SMALL',
      senderName: 'Dilnoza Yusupova',
      senderPhone: '998901234567',
      recipientName: 'Olim',
      recipientPhone: '+998935554433',
      allowOffers: true,
      clientNonce: expect.stringMatching(/^[0-9a-f-]{36}$/) as unknown,
    });
    expect(second?.clientNonce).toBe(first?.clientNonce);
  });

  it('keeps a correction whose first version was placed, with a note, and makes no second order', async () => {
    const routePoint = (point: DraftPoint) => ({ ...point, note: null });
    const firstVersion = {
      id: 'd-1',
      code: 'DL-5101',
      route: {
        pickup: routePoint(CHORSU),
        dropoff: routePoint(VOKZAL),
        distanceM: 0,
        durationS: 0,
      },
      parcel: {
        size: 'SMALL',
        description: null,
        sender: { name: 'Dilnoza Yusupova', phone: '998901234567' },
        recipient: { name: 'Olim', phone: '+998935554433' },
      },
    };
    // The first answer is lost; the service answers the same nonce with what it made.
    api.createDeliveryOrder
      .mockRejectedValueOnce(new Error("Internet aloqasi yo'q"))
      .mockResolvedValueOnce(firstVersion);
    const { user, phone } = renderComposer('delivery', { pickup: CHORSU, dropoff: VOKZAL });
    await user.type(phone, '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const recipient = screen.getByPlaceholderText('Ism');
    await user.type(recipient, 'Olim');
    await user.type(screen.getByPlaceholderText('+998...'), '+998935554433');
    const create = screen.getByRole('button', { name: 'Buyurtma yaratish' });
    await user.click(create);
    await waitFor(() => {
      expect(create).toBeEnabled();
    });
    await user.type(recipient, ' Karimov');
    await user.click(create);
    expect(await screen.findByRole('status')).toHaveTextContent(
      'Buyurtmaning avvalgi varianti yaratildi: DL-5101. Tuzatishingiz shu yerda: uni yangi buyurtma sifatida yaratishingiz mumkin.',
    );
    const [first, second] = api.createDeliveryOrder.mock.calls.map(
      ([order]) => order as Record<string, unknown>,
    );
    expect(second?.clientNonce).toBe(first?.clientNonce);
    expect(second?.recipientName).toBe('Olim Karimov');
    expect(recipient).toHaveValue('Olim Karimov');
    expect(screen.getByRole('complementary', { name: 'Yangi buyurtma' })).toBeInTheDocument();
  });
});

// The console's own arrangement: the draft outlives the composer, which mounts while composing.
function ConsoleHost({
  geocode = () => Promise.reject(new Error('no geocoder')),
}: {
  geocode?: Geocoder;
}) {
  const draft = useDispatchDraft(geocode);
  return draft.composing ? (
    <>
      <DispatcherOrderComposer
        kind="taxi"
        attempts={draft.attempts}
        points={draft.points}
        pickMode={draft.pickMode}
        resolvingPoints={draft.resolvingPoints}
        onPickModeChange={draft.setPickMode}
        onPointChange={draft.setPoint}
        onClose={draft.close}
        onCreated={draft.finish}
      />
      <button
        type="button"
        onClick={() => {
          draft.pick('pickup', VOKZAL);
        }}
      >
        Xaritada A
      </button>
      <button
        type="button"
        onClick={() => {
          draft.pick('dropoff', CHORSU);
        }}
      >
        Xaritada B
      </button>
    </>
  ) : (
    <>
      <button type="button" onClick={draft.open}>
        Yangi buyurtma
      </button>
      <button
        type="button"
        onClick={() => {
          draft.setPoint('pickup', CHORSU);
        }}
      >
        A nuqta
      </button>
      <button
        type="button"
        onClick={() => {
          draft.setPoint('pickup', VOKZAL);
        }}
      >
        Boshqa A nuqta
      </button>
    </>
  );
}

function renderConsole(geocode?: Geocoder) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const user = userEvent.setup();
  render(
    <QueryClientProvider client={client}>
      <ConsoleHost geocode={geocode} />
    </QueryClientProvider>,
  );
  return user;
}

describe('the nonce of a drafted order', TYPING_CASE, () => {
  const DILNOZA = { phone: '998901234567', name: /Dilnoza Yusupova/ };
  const OLIM = { phone: '998935554433', name: /Olim Karimov/ };
  type User = ReturnType<typeof userEvent.setup>;

  async function attempt(user: User, caller = DILNOZA) {
    await user.click(screen.getByRole('button', { name: 'Yangi buyurtma' }));
    await user.type(screen.getByPlaceholderText('+998 90 123 45 67'), caller.phone);
    await user.click(await screen.findByRole('button', { name: caller.name }));
    await user.click(screen.getByRole('button', { name: 'Buyurtma yaratish' }));
  }

  const fromOtherPickup = async (user: User) => {
    await user.click(screen.getByRole('button', { name: 'Boshqa A nuqta' }));
    await attempt(user);
  };
  const forOlim = (user: User) => attempt(user, OLIM);

  // The first attempt is for Dilnoza from Chorsu; every attempt times out (the service may have
  // stored it) and the composer is closed before the next. The nonces are lettered in the order
  // they first appear. A corrected order for the same caller goes under the unanswered nonce, so
  // the service answers with the first order if it made one; another caller's order is no
  // correction.
  it.each<[string, string, ((user: User) => Promise<void>)[]]>([
    ['the same order again', 'AA', [attempt, attempt]],
    ['the order for another caller', 'AB', [attempt, forOlim]],
    ['the order from another pickup', 'AA', [attempt, fromOtherPickup]],
    ["another caller's order, then the first order again", 'ABA', [attempt, forOlim, attempt]],
  ])(
    'after timed-out attempts and reopenings, %s: nonces %s',
    async (_case, expected, attempts) => {
      api.createTaxiTrip.mockRejectedValue(new Error("So'rov vaqti tugadi"));
      const user = renderConsole();
      await user.click(screen.getByRole('button', { name: 'A nuqta' }));
      for (const [index, made] of attempts.entries()) {
        await made(user);
        await waitFor(() => {
          expect(api.createTaxiTrip).toHaveBeenCalledTimes(index + 1);
        });
        await user.click(await screen.findByRole('button', { name: 'Yopish' }));
      }
      const nonces = api.createTaxiTrip.mock.calls.map(
        ([trip]) => (trip as NewTaxiTrip).clientNonce,
      );
      const distinct = [...new Set(nonces)];
      expect(nonces.map((nonce) => 'ABC'.charAt(distinct.indexOf(nonce))).join('')).toBe(expected);
    },
  );

  it('is new once an order was made, for the same order again', async () => {
    api.createTaxiTrip.mockResolvedValue({ id: 't-1', code: 'TX-5101' });
    const user = renderConsole();
    await user.click(screen.getByRole('button', { name: 'A nuqta' }));
    await attempt(user);
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(1);
    });
    await user.click(await screen.findByRole('button', { name: 'A nuqta' }));
    await attempt(user);
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(2);
    });
    const [first, again] = api.createTaxiTrip.mock.calls.map(
      ([trip]) => trip as Record<string, unknown>,
    );
    expect(again?.clientNonce).not.toBe(first?.clientNonce);
  });
});

describe('a map pick whose address is being looked up', TYPING_CASE, () => {
  it('holds the order back until the address is known, then sends it once', async () => {
    api.createTaxiTrip.mockResolvedValue({ id: 't-1', code: 'TX-5101' });
    const lookups: ((found: GeocodedPoint) => void)[] = [];
    const user = renderConsole(
      () =>
        new Promise((resolve) => {
          lookups.push(resolve);
        }),
    );
    await user.click(screen.getByRole('button', { name: 'A nuqta' }));
    await user.click(screen.getByRole('button', { name: 'Yangi buyurtma' }));
    await user.type(screen.getByPlaceholderText('+998 90 123 45 67'), '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const create = screen.getByRole('button', { name: 'Buyurtma yaratish' });
    expect(create).toBeEnabled();

    await user.click(screen.getByRole('button', { name: 'Xaritada A' }));
    expect(create).toBeDisabled();
    const [answer] = lookups;
    act(() => {
      answer?.({ ...VOKZAL, title: 'Vokzal', placeId: 'place-vokzal' });
    });
    await waitFor(() => {
      expect(create).toBeEnabled();
    });
    await user.click(create);
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(1);
    });
    const [trip] = api.createTaxiTrip.mock.calls[0] as [NewTaxiTrip];
    expect(trip.pickup).toEqual({ ...VOKZAL, title: 'Vokzal', placeId: 'place-vokzal' });
  });

  it('waits for the drop-off when the pickup answers first, then sends one order', async () => {
    api.createTaxiTrip.mockResolvedValue({ id: 't-1', code: 'TX-5101' });
    const lookups = new Map<number, (found: GeocodedPoint) => void>();
    const user = renderConsole(
      (at) =>
        new Promise((resolve) => {
          lookups.set(at.lat, resolve);
        }),
    );
    await user.click(screen.getByRole('button', { name: 'A nuqta' }));
    await user.click(screen.getByRole('button', { name: 'Yangi buyurtma' }));
    await user.type(screen.getByPlaceholderText('+998 90 123 45 67'), '998901234567');
    await user.click(await screen.findByRole('button', { name: /Dilnoza Yusupova/ }));
    const create = screen.getByRole('button', { name: 'Buyurtma yaratish' });

    await user.click(screen.getByRole('button', { name: 'Xaritada A' }));
    await user.click(screen.getByRole('button', { name: 'Xaritada B' }));
    act(() => {
      lookups.get(VOKZAL.lat)?.({ ...VOKZAL, title: 'Vokzal', placeId: 'place-vokzal' });
    });
    await waitFor(() => {
      expect(screen.getByDisplayValue(VOKZAL.address)).toBeInTheDocument();
    });
    expect(create).toBeDisabled();
    await user.click(create);
    expect(api.createTaxiTrip).not.toHaveBeenCalled();

    act(() => {
      lookups.get(CHORSU.lat)?.({ ...CHORSU, title: 'Chorsu', placeId: 'place-chorsu' });
    });
    await waitFor(() => {
      expect(create).toBeEnabled();
    });
    await user.click(create);
    await waitFor(() => {
      expect(api.createTaxiTrip).toHaveBeenCalledTimes(1);
    });
    const [trip] = api.createTaxiTrip.mock.calls[0] as [NewTaxiTrip];
    expect(trip.dropoff).toEqual({ ...CHORSU, title: 'Chorsu', placeId: 'place-chorsu' });
  });
});

describe('"Saqlash" of a place pressed again after its answer was lost', TYPING_CASE, () => {
  it('takes the place the first press saved and sends no second one', async () => {
    const { toast } = await import('sonner');
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.success).mockClear();
    const saved = {
      id: 'pl-new',
      name: 'Chorsu darvozasi',
      address: CHORSU.address,
      lat: CHORSU.lat,
      lng: CHORSU.lng,
      placeId: null,
      useCount: 0,
      lastUsedAt: null,
      createdAt: '2026-03-01T09:00:00.000Z',
      updatedAt: '2026-03-01T09:00:00.000Z',
    };
    const older = { ...saved, id: 'pl-old', createdAt: '2025-01-10T08:00:00.000Z' };
    const places = [older];
    // Carried out, then the answer lost on the way.
    api.createDispatcherPlace.mockImplementation(() => {
      places.push(saved);
      return Promise.reject(new TypeError('Failed to fetch'));
    });
    api.listDispatcherPlaces.mockImplementation(() => Promise.resolve([...places]));
    const { user } = renderComposer('taxi', { pickup: CHORSU });
    await user.type(screen.getByLabelText('Joy nomi'), 'Chorsu darvozasi');
    const save = screen.getByRole('button', { name: 'Saqlash' });
    await user.click(save);
    await waitFor(() => {
      expect(toast.error).toHaveBeenCalledWith("Joyni saqlab bo'lmadi");
    });
    await user.click(save);
    await waitFor(() => {
      expect(toast.success).toHaveBeenCalledWith('Chorsu darvozasi tezkor joylarga saqlandi');
    });
    expect(api.createDispatcherPlace).toHaveBeenCalledTimes(1);
  });
});
