import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  type FakeService,
} from '../service/fake-service.test-support';
import { ManagedBusinessSchema } from '../service/types';
import { installDialogSupport } from '../kit/dialog.test-support';
import AppointmentsConsole from './appointments/appointments-console';
import { BookingDialog } from './appointments/booking-dialog';
import { appointmentJson, managedBusinessJson } from './shared/business.test-support';
import BusinessWorkspace from './business-workspace';

beforeAll(installDialogSupport);

// Half a minute before local midnight, whatever zone the tests run in.
const LATE_EVENING = new Date(2026, 2, 2, 23, 59, 30);

let client: QueryClient;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.setSystemTime(LATE_EVENING);
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function passMidnight() {
  act(() => {
    vi.advanceTimersByTime(60_000);
  });
}

describe('the appointments console left open past midnight', () => {
  const business = ManagedBusinessSchema.parse(managedBusinessJson());
  let service: FakeService;

  beforeEach(() => {
    service = installFakeService((request) =>
      request.path.includes('/queue')
        ? envelope({
            date: '2026-03-02',
            isOpen: true,
            nowServing: null,
            lastNumber: 0,
            waitingCount: 0,
            capacity: null,
            myTicket: null,
            tickets: null,
          })
        : envelope({ items: [], nextCursor: null, hasMore: false }),
    );
  });

  function renderConsole() {
    render(
      <AppointmentsConsole
        business={business}
        composer={null}
        composerSessionId={null}
        onComposerChange={() => undefined}
      />,
      { wrapper },
    );
    return screen.getByLabelText<HTMLInputElement>('Qabul sanasi');
  }

  it('shows the new day when it was showing today', async () => {
    const date = renderConsole();
    expect(date.value).toBe('2026-03-02');
    passMidnight();
    expect(date.value).toBe('2026-03-03');
    await vi.waitFor(() => {
      expect(service.requests.some((request) => request.path.includes('date=2026-03-03'))).toBe(
        true,
      );
    });
  });

  it('returns to the new day with "Bugun"', () => {
    const date = renderConsole();
    fireEvent.click(screen.getByRole('button', { name: 'Oldingi kun' }));
    expect(date.value).toBe('2026-03-01');
    passMidnight();
    expect(date.value).toBe('2026-03-01');
    fireEvent.click(screen.getByRole('button', { name: 'Bugun' }));
    expect(date.value).toBe('2026-03-03');
  });
});

describe('the booking dialog left open past midnight', () => {
  const business = ManagedBusinessSchema.parse(managedBusinessJson());

  it.each([
    ["opened on the evening's day moves on to the new day", '2026-03-02', '2026-03-03'],
    ['opened on a later day keeps it', '2026-03-05', '2026-03-05'],
  ])('%s', (_case, opened, shown) => {
    installFakeService(() => envelope({ date: opened, slots: [] }));
    render(
      <BookingDialog
        business={business}
        mode="scheduled"
        date={opened}
        queueWaiting={0}
        queueOpen
        onClose={() => undefined}
      />,
      { wrapper },
    );
    const date = () => document.querySelector<HTMLInputElement>('input[name="date"]');
    expect(date()?.value).toBe(opened);
    passMidnight();
    expect(date()?.value).toBe(shown);
    expect(date()?.min).toBe('2026-03-03');
  });
});

/** The hub of one business: two bookings on the evening's day, one on the next. */
async function openHub() {
  installFakeService((request) => {
    if (request.path === '/businesses/mine') return envelope([managedBusinessJson()]);
    if (request.path === '/businesses/b-1/manage') return envelope(managedBusinessJson());
    const items = request.path.includes('date=2026-03-02')
      ? [appointmentJson(), appointmentJson({ id: 'ap-2' })]
      : [appointmentJson({ id: 'ap-3' })];
    return envelope({ items, nextCursor: null, hasMore: false });
  });
  render(<BusinessWorkspace />, { wrapper });
  fireEvent.click(await screen.findByRole('button', { name: /Chilonzor Barber/ }));
}

describe('the hub left open past midnight', () => {
  it('counts the new day\'s appointments in "Bugungi qabul"', async () => {
    await openHub();
    const today = () =>
      screen.getByText('Bugungi qabul', { selector: 'dt' }).parentElement?.querySelector('strong')
        ?.textContent;
    await vi.waitFor(() => {
      expect(today()).toBe('2');
    });
    passMidnight();
    await vi.waitFor(() => {
      expect(today()).toBe('1');
    });
  });
});

describe("the hub's tabs", () => {
  it("keep their names when the day's count is shown beside one", async () => {
    await openHub();
    await screen.findByText('2', { selector: '.business-tab-count' });
    expect(screen.getByRole('button', { name: 'Qabul va navbat' })).toBeInTheDocument();
  });
});
