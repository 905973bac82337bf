import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DeliveryOrderSchema, TaxiTripSchema, type DispatchIssue } from '../../service/types';
import { deliveryOrderJson, taxiTripJson } from '../../service/types/fixtures.test-support';
import { IssueCard, PhoneLink } from './console-pieces';
import { DeliveryOrderCard } from '../delivery/delivery-order-card';
import { TaxiTripCard } from '../taxi/taxi-trip-card';
import { useConsoleSelection } from './use-console-dashboard';
import { GEOCODE_FAILED_TEXT, useDispatchDraft } from '../dispatch/use-dispatch-draft';

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

function withQueries({ children }: { children: ReactNode }) {
  const client = new QueryClient({ defaultOptions: { mutations: { retry: false } } });
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

describe('PhoneLink', () => {
  it.each([
    [
      'a stored phone with its text',
      { phone: '+998 90 123-45-67', label: "Kuryerga qo'ng'iroq" },
      {
        href: 'tel:+998901234567',
        className: 'phone-link',
        name: "Kuryerga qo'ng'iroq: +998 90 123-45-67",
        text: '+998 90 123-45-67',
      },
    ],
    [
      'icon only',
      { phone: '998901234567', label: "Buyurtmachi bilan bog'lanish", iconOnly: true },
      {
        // The service's digits carry the country code: the link dials it as such.
        href: 'tel:+998901234567',
        className: 'phone-icon-link',
        name: "Buyurtmachi bilan bog'lanish: 998901234567",
        text: '',
      },
    ],
  ])('%s', (_name, props, expected) => {
    render(<PhoneLink {...props} />);
    const link = screen.getByRole('link', { name: expected.name });
    expect(link.getAttribute('href')).toBe(expected.href);
    expect(link.className).toBe(expected.className);
    expect(link.textContent).toBe(expected.text);
  });

  it.each([null, '', '   '])('without a phone (%o) says so and links nowhere', (phone) => {
    render(<PhoneLink phone={phone} label="Kuryerga qo'ng'iroq" />);
    expect(screen.queryByRole('link')).toBeNull();
    expect(screen.getByText("Raqam yo'q").className).toBe('phone-unavailable');
  });
});

function issueOf(overrides: Partial<DispatchIssue> = {}): DispatchIssue {
  return {
    id: 'issue-1',
    targetType: 'FOOD_ORDER',
    reason: 'Buyurtma kechikmoqda',
    description: 'Mijoz 30 daqiqadan beri kutmoqda.',
    status: 'PENDING',
    reporter: { id: 'u-1', displayName: 'Dilnoza Yusupova', phone: '998901234567' },
    reviewerNotes: null,
    createdAt: '2025-01-15T09:00:00.000Z',
    updatedAt: '2025-01-15T09:00:00.000Z',
    ...overrides,
  };
}

describe('IssueCard', () => {
  it.each([
    ['PENDING', ['Qabul qilish', 'Hal qilindi', 'Yopish']],
    ['UNDER_REVIEW', ['Hal qilindi', 'Yopish']],
    ['RESOLVED', []],
    ['DISMISSED', []],
  ] as const)('a %s issue offers %o', (status, buttons) => {
    render(
      <IssueCard
        issue={issueOf({ status })}
        roleWord="Operator"
        update={vi.fn()}
        onUpdated={vi.fn()}
      />,
      { wrapper: withQueries },
    );
    expect(screen.queryAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
    expect(screen.queryByRole('textbox', { name: 'Operator izohi' }) !== null).toBe(
      buttons.length > 0,
    );
  });

  it.each([
    [
      'a note is sent trimmed',
      '  Kuryer bilan gaplashildi ',
      { status: 'UNDER_REVIEW', notes: 'Kuryer bilan gaplashildi' },
    ],
    ['a blank note is not sent', '   ', { status: 'UNDER_REVIEW' }],
  ])('%s', async (_name, note, sent) => {
    const update = vi.fn().mockResolvedValue({ id: 'order-1' });
    const onUpdated = vi.fn();
    render(
      <IssueCard issue={issueOf()} roleWord="Dispetcher" update={update} onUpdated={onUpdated} />,
      { wrapper: withQueries },
    );
    const field = screen.getByRole('textbox', { name: 'Dispetcher izohi' });
    expect(field.getAttribute('placeholder')).toBe('Dispetcher izohi...');
    await userEvent.type(field, note);
    await userEvent.click(screen.getByRole('button', { name: 'Qabul qilish' }));
    await waitFor(() => {
      expect(onUpdated).toHaveBeenCalledWith({ id: 'order-1' });
    });
    expect(update).toHaveBeenCalledWith('issue-1', sent);
    expect(toasts.success).toHaveBeenCalledWith('Murojaat holati yangilandi');
  });

  it('disables its buttons while a change is pending and says when it fails', async () => {
    let fail: (error: Error) => void = () => undefined;
    const update = vi.fn(
      () =>
        new Promise((_resolve, reject) => {
          fail = reject;
        }),
    );
    render(
      <IssueCard issue={issueOf()} roleWord="Operator" update={update} onUpdated={vi.fn()} />,
      {
        wrapper: withQueries,
      },
    );
    await userEvent.click(screen.getByRole('button', { name: 'Yopish' }));
    await waitFor(() => {
      expect(
        screen.getAllByRole('button').every((button) => (button as HTMLButtonElement).disabled),
      ).toBe(true);
    });
    act(() => {
      fail(new Error('503'));
    });
    await waitFor(() => {
      expect(toasts.error).toHaveBeenCalledWith("Murojaatni yangilab bo'lmadi");
    });
    expect(
      screen.getAllByRole('button').some((button) => (button as HTMLButtonElement).disabled),
    ).toBe(false);
  });

  it('shows a closed issue with the reviewer note under the role word', () => {
    render(
      <IssueCard
        issue={issueOf({ status: 'RESOLVED', reviewerNotes: 'Pul qaytarildi' })}
        roleWord="Dispetcher"
        update={vi.fn()}
        onUpdated={vi.fn()}
      />,
      { wrapper: withQueries },
    );
    expect(screen.getByText('Dispetcher: Pul qaytarildi').className).toBe('reviewer-note');
    expect(screen.getByText('Hal qilindi').className).toBe('issue-status');
  });
});

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: Error) => void = () => undefined;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const geocoded = (lat: number, lng: number, address: string) => ({
  lat,
  lng,
  address,
  title: address.split(',')[0] ?? address,
  placeId: `place-${lat}`,
});

describe('the draft of the composer', () => {
  it('keeps only the later pick when two picks answer out of order', async () => {
    const first = deferred<ReturnType<typeof geocoded>>();
    const second = deferred<ReturnType<typeof geocoded>>();
    const geocode = vi
      .fn<() => Promise<ReturnType<typeof geocoded>>>()
      .mockReturnValueOnce(first.promise)
      .mockReturnValueOnce(second.promise);
    const { result } = renderHook(() => useDispatchDraft(geocode));
    act(() => {
      result.current.open();
      result.current.setPickMode('pickup');
      result.current.pick('pickup', { lat: 41.1, lng: 69.1 });
      result.current.pick('pickup', { lat: 41.2, lng: 69.2 });
    });
    expect(result.current.points.pickup?.address).toBe('41.200000, 69.200000');
    expect(result.current.resolvingPoints).toEqual(['pickup']);
    await act(async () => {
      second.resolve(geocoded(41.2, 69.2, "Amir Temur ko'chasi 108, Toshkent"));
      await second.promise;
    });
    await act(async () => {
      first.resolve(geocoded(41.1, 69.1, 'Chorsu bozori, Toshkent'));
      await first.promise;
    });
    expect(result.current.points.pickup).toMatchObject({
      lat: 41.2,
      address: "Amir Temur ko'chasi 108, Toshkent",
      title: "Amir Temur ko'chasi 108",
    });
    expect(result.current.pickMode).toBeNull();
    expect(result.current.resolvingPoints).toEqual([]);
  });

  it('keeps the provisional point and pick mode when the geocoder fails', async () => {
    const answer = deferred<ReturnType<typeof geocoded>>();
    const { result } = renderHook(() => useDispatchDraft(() => answer.promise));
    act(() => {
      result.current.open();
      result.current.setPickMode('dropoff');
      result.current.pick('dropoff', { lat: 41.3, lng: 69.3 });
    });
    await act(async () => {
      answer.reject(new Error('ZERO_RESULTS'));
      await answer.promise.catch(() => undefined);
    });
    expect(result.current.points.dropoff?.address).toBe('41.300000, 69.300000');
    expect(result.current.pickMode).toBe('dropoff');
    expect(result.current.resolvingPoints).toEqual([]);
    expect(toasts.error).toHaveBeenCalledWith(GEOCODE_FAILED_TEXT);
  });

  it.each([
    [
      'answers',
      (answer: ReturnType<typeof deferred<ReturnType<typeof geocoded>>>) => {
        answer.resolve(geocoded(41.2, 69.2, "Amir Temur ko'chasi 108, Toshkent"));
      },
    ],
    [
      'fails',
      (answer: ReturnType<typeof deferred<ReturnType<typeof geocoded>>>) => {
        answer.reject(new Error('ZERO_RESULTS'));
      },
    ],
  ])(
    'ends only its own look-up when the pickup %s while the drop-off, picked again, still waits',
    async (_case, settle) => {
      const pickup = deferred<ReturnType<typeof geocoded>>();
      const firstDropoff = deferred<ReturnType<typeof geocoded>>();
      const secondDropoff = deferred<ReturnType<typeof geocoded>>();
      const geocode = vi
        .fn<() => Promise<ReturnType<typeof geocoded>>>()
        .mockReturnValueOnce(pickup.promise)
        .mockReturnValueOnce(firstDropoff.promise)
        .mockReturnValueOnce(secondDropoff.promise);
      const { result } = renderHook(() => useDispatchDraft(geocode));
      act(() => {
        result.current.open();
        result.current.pick('pickup', { lat: 41.2, lng: 69.2 });
        result.current.pick('dropoff', { lat: 41.3, lng: 69.3 });
        result.current.setPickMode('dropoff');
        result.current.pick('dropoff', { lat: 41.4, lng: 69.4 });
      });
      expect(result.current.resolvingPoints).toEqual(['pickup', 'dropoff']);
      await act(async () => {
        settle(pickup);
        await pickup.promise.catch(() => undefined);
      });
      expect(result.current.resolvingPoints).toEqual(['dropoff']);
      // The pickup's answer leaves the drop-off's pick mode alone.
      expect(result.current.pickMode).toBe('dropoff');
      // The answer to the drop-off's earlier pick neither ends its look-up nor names it.
      await act(async () => {
        firstDropoff.resolve(geocoded(41.3, 69.3, 'Chorsu bozori, Toshkent'));
        await firstDropoff.promise;
      });
      expect(result.current.resolvingPoints).toEqual(['dropoff']);
      expect(result.current.points.dropoff?.address).toBe('41.400000, 69.400000');
      await act(async () => {
        secondDropoff.resolve(geocoded(41.4, 69.4, "Temir yo'l vokzali, Toshkent"));
        await secondDropoff.promise;
      });
      expect(result.current.resolvingPoints).toEqual([]);
      expect(result.current.points.dropoff?.address).toBe("Temir yo'l vokzali, Toshkent");
    },
  );

  it('keeps the points over a close and empties them after a creation', () => {
    const { result } = renderHook(() => useDispatchDraft(vi.fn()));
    act(() => {
      result.current.open();
      result.current.setPoint('pickup', { lat: 41, lng: 69, address: 'Chorsu bozori' });
      result.current.setPickMode('dropoff');
      result.current.close();
    });
    expect(result.current).toMatchObject({ composing: false, pickMode: null });
    expect(result.current.points.pickup?.address).toBe('Chorsu bozori');
    act(() => {
      result.current.open();
      result.current.finish();
    });
    expect(result.current).toMatchObject({ composing: false, points: {} });
  });
});

describe('the selection', () => {
  it('is not cleared by a dashboard answer requested before a just-created order existed', () => {
    vi.spyOn(Date, 'now').mockReturnValue(2_000);
    const { result, rerender } = renderHook(
      ({ ids, answeredFrom }: { ids: string[]; answeredFrom: number }) =>
        useConsoleSelection(ids, answeredFrom),
      { initialProps: { ids: ['old'], answeredFrom: 1_000 } },
    );
    act(() => {
      result.current.select('created');
    });
    rerender({ ids: ['old'], answeredFrom: 1_500 });
    expect(result.current.selectedId).toBe('created');
    rerender({ ids: ['created', 'old'], answeredFrom: 2_500 });
    expect(result.current.selectedId).toBe('created');
    rerender({ ids: ['old'], answeredFrom: 3_000 });
    expect(result.current.selectedId).toBeNull();
    vi.restoreAllMocks();
  });
});

describe('an order card', () => {
  it.each([
    ['a known status by its label', 'SEARCHING', 'Kuryer izlanmoqda'],
    ['a status the client does not know by its own text', 'RETURNING', 'RETURNING'],
  ])('shows %s', (_case, status, shown) => {
    const order = DeliveryOrderSchema.parse({ ...deliveryOrderJson(), status });
    render(<DeliveryOrderCard order={order} selected={false} onClick={() => undefined} />);
    expect(screen.getByText(shown)).toHaveClass('delivery-status');
  });
});

describe('a console card read aloud', () => {
  const issues = (open: number) => ({ issueSummary: { open, total: open, latestReason: null } });
  const deliveryCard = (json: Record<string, unknown>) => (
    <DeliveryOrderCard
      order={DeliveryOrderSchema.parse({ ...deliveryOrderJson(), ...json })}
      selected={false}
      onClick={() => undefined}
    />
  );
  const taxiCard = (json: Record<string, unknown>) => (
    <TaxiTripCard
      trip={TaxiTripSchema.parse({ ...taxiTripJson(), ...json })}
      selected={false}
      onClick={() => undefined}
    />
  );

  // Each figure's icon is hidden from screen readers, so the figure says what it counts.
  it.each([
    ['an order its open issues', deliveryCard(issues(2)), ['2 ochiq murojaat']],
    ['a trip its passengers', taxiCard({ passengerCount: 3 }), ["3 yo'lovchi"]],
    ['a trip one passenger when none is recorded', taxiCard({}), ["1 yo'lovchi"]],
    [
      'a trip its passengers and its open issues',
      taxiCard({ passengerCount: 2, ...issues(1) }),
      ["2 yo'lovchi", '1 ochiq murojaat'],
    ],
  ])('names for %s', (_case, card, phrases) => {
    render(card);
    for (const phrase of phrases) {
      expect(screen.getByRole('button')).toHaveAccessibleName(expect.stringContaining(phrase));
    }
  });
});
