// "Navbatga qo'shish" pressed again after a 504 that may hide the ticket it gave.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CREATION_UNSURE_TEXT } from '../../service/create-once';
import { envelope, installFakeService, json } from '../../service/fake-service.test-support';
import { ManagedBusinessSchema } from '../../service/types';
import { appointmentJson, managedBusinessJson } from '../shared/business.test-support';
import { BookingDialog } from './booking-dialog';
import { withSignedInOwner } from '../shared/signed-in-owner.test-support';

/** Each case's own business, so no memory of an attempt reaches the next case. */
let businesses = 0;

const Providers = withSignedInOwner();

/** A business whose first ticket fails with a 504, given or not as `carriedOut` says. */
function queueFailingOnce(carriedOut: boolean) {
  businesses += 1;
  const id = `b-${String(businesses)}`;
  const queuePath = `/businesses/${id}/queue`;
  const made: unknown[] = [];
  let posts = 0;
  const service = installFakeService((request) => {
    if (request.path.startsWith('/appointments?')) {
      return envelope({ items: [...made].reverse(), nextCursor: null, hasMore: false });
    }
    if (request.path === queuePath && request.method === 'POST') {
      posts += 1;
      const ticket = appointmentJson({
        id: `ap${String(posts)}`,
        kind: 'QUEUE',
        service: null,
        staff: null,
        schedule: null,
        queue: { date: '2026-03-02', number: 6 + posts, ahead: 0, nowServing: null },
      });
      if (posts > 1 || carriedOut) made.push(ticket);
      return posts > 1 ? envelope(ticket, 201) : json(504, { message: 'Gateway Timeout' });
    }
    return json(500, { message: 'no route' });
  });
  const creations = () =>
    service.requests.filter((one) => one.path === queuePath && one.method === 'POST');
  return { business: ManagedBusinessSchema.parse(managedBusinessJson({ id })), creations };
}

async function submitTwice() {
  const user = userEvent.setup();
  await user.type(screen.getByLabelText('Ism va familiya'), 'Sherzod Mahmudov');
  await user.type(screen.getByLabelText('Telefon raqami'), '+998 90 123 40 01');
  const submit = screen.getByRole('button', { name: "Navbatga qo'shish" });
  await user.click(submit);
  await screen.findByText('Saqlanmadi. Qayta urinib ko‘ring.');
  await user.click(submit);
}

function renderQueueDialog(business: ReturnType<typeof queueFailingOnce>['business']) {
  const onClose = vi.fn();
  render(
    <BookingDialog
      business={business}
      mode="queue"
      date="2026-03-02"
      queueWaiting={0}
      queueOpen
      onClose={onClose}
    />,
    { wrapper: Providers },
  );
  return onClose;
}

describe('"Navbatga qo\'shish" pressed again after a 504', () => {
  it('takes the ticket the first press gave and gives no second number', async () => {
    const { business, creations } = queueFailingOnce(true);
    const onClose = renderQueueDialog(business);
    await submitTwice();
    await waitFor(() => {
      expect(onClose).toHaveBeenCalled();
    });
    expect(creations()).toHaveLength(1);
  });

  it('says the first press may still be given when the look comes too soon', async () => {
    const { business, creations } = queueFailingOnce(false);
    renderQueueDialog(business);
    await submitTwice();
    expect(await screen.findByText(CREATION_UNSURE_TEXT)).toBeVisible();
    expect(creations()).toHaveLength(1);
  });
});
