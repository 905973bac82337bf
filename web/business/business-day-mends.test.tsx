import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  type FakeService,
} from '../service/fake-service.test-support';
import { sessionStore } from '../service/session-store';
import { BootstrapSchema, ManagedBusinessSchema } from '../service/types';
import { bootstrapJson, viewerJson } from '../service/types/fixtures.test-support';
import { installDialogSupport } from '../kit/dialog.test-support';
import { BookingDialog } from './appointments/booking-dialog';
import { BusinessCoverCard } from './settings/business-cover-card';
import { businessKeys } from './shared/business-queries';
import { managedBusinessJson } from './shared/business.test-support';

beforeAll(installDialogSupport);

let service: FakeService;
let client: QueryClient;
const business = ManagedBusinessSchema.parse(managedBusinessJson());

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  const json = bootstrapJson();
  json.viewer = { ...viewerJson(), id: 'u-owner' };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(json));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(businessKeys.detail(business.id), business);
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the booking dialog opened from a past day', () => {
  it('starts on today, so it never asks slots for a day its date input refuses', async () => {
    // Today is read from the clock: pinned, so midnight cannot pass between render and checks.
    vi.setSystemTime(new Date(2026, 11, 15, 12));
    const today = '2026-12-15';
    service = installFakeService(() => envelope({ date: today, isClosed: false, slots: [] }));
    render(
      <BookingDialog
        business={business}
        mode="scheduled"
        date="2020-01-06"
        queueWaiting={0}
        queueOpen
        onClose={() => undefined}
      />,
      { wrapper },
    );
    const date = screen.getByLabelText<HTMLInputElement>('Qabul sanasi');
    expect(date.value).toBe(today);
    expect(date.min).toBe(today);
    await waitFor(() => {
      expect(service.requests.length).toBeGreaterThan(0);
    });
    expect(service.requests.every((request) => request.url.includes(`date=${today}`))).toBe(true);
  });
});

describe('an upload that is not a picture', () => {
  it('is never kept, so a retry uploads again instead of saving it as the cover', async () => {
    service = installFakeService((request) =>
      request.path === '/media/uploads'
        ? envelope({
            id: 'media-pdf',
            kind: 'FILE',
            url: 'https://cdn.example.uz/a.pdf',
            thumbUrl: null,
            mimeType: 'application/pdf',
            width: null,
            height: null,
            durationMs: null,
          })
        : envelope(managedBusinessJson()),
    );
    render(<BusinessCoverCard business={business} />, { wrapper });
    const input = screen.getByLabelText('Muqova rasmi');
    fireEvent.change(input, {
      target: { files: [new File(['png'], 'muqova.png', { type: 'image/png' })] },
    });
    await screen.findByText("Rasm yuklanmadi. Qayta urinib ko'ring.");
    fireEvent.click(screen.getByRole('button', { name: 'Qayta urinish' }));
    await waitFor(() => {
      expect(service.requests.filter((request) => request.path === '/media/uploads')).toHaveLength(
        2,
      );
    });
    expect(service.requests.some((request) => request.path.startsWith('/businesses/'))).toBe(false);
  });
});
