import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, installFakeService, type FakeReply } from '../service/fake-service.test-support';
import { sessionStore } from '../service/session-store';
import { BootstrapSchema, ManagedBusinessSchema } from '../service/types';
import { bootstrapJson, viewerJson } from '../service/types/fixtures.test-support';
import { BusinessAvailabilityControl } from './business-availability-control';
import { managedBusinessJson } from './shared/business.test-support';
import { useOperationFocus } from './shared/operation-focus';
import { OperationFocusContext } from './shared/operation-focus-context';

let client: QueryClient;
const business = ManagedBusinessSchema.parse(managedBusinessJson());

function Region({ children }: { readonly children: ReactNode }) {
  const { regionRef, begin } = useOperationFocus();
  return (
    <QueryClientProvider client={client}>
      <OperationFocusContext value={begin}>
        <main ref={regionRef} tabIndex={-1} aria-label="Biznes ish maydoni">
          {children}
        </main>
      </OperationFocusContext>
    </QueryClientProvider>
  );
}

beforeEach(() => {
  const json = bootstrapJson();
  json.viewer = { ...viewerJson(), id: 'u-owner' };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(json));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.unstubAllGlobals();
});

describe('retrying a failed availability change from the keyboard', () => {
  it('keeps focus inside the control while the retry runs and after it', async () => {
    const user = userEvent.setup();
    let answer: (reply: FakeReply) => void = () => undefined;
    installFakeService(() => ({ status: 500 }));
    render(<BusinessAvailabilityControl business={business} ready loading={false} />, {
      wrapper: Region,
    });
    await user.click(screen.getByRole('button', { name: 'Biznesni yopish' }));
    const retry = await screen.findByRole('button', { name: 'Qayta urinish' });

    installFakeService(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    await user.click(retry);
    await screen.findByText('Holat saqlanmoqda…');
    const group = screen.getByRole('group', { name: 'Biznes ochiqligi' });
    expect(group.contains(document.activeElement)).toBe(true);

    answer(envelope({ ...managedBusinessJson(), isOpenNow: false }));
    await screen.findByText('Holat saqlandi');
    expect(group.contains(document.activeElement)).toBe(true);
  });
});
