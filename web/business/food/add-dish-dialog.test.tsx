// "Menyuga qo'shish" pressed again after a 504 that may hide a dish put on the menu.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CREATION_UNSURE_TEXT } from '../../service/create-once';
import { envelope, installFakeService, json } from '../../service/fake-service.test-support';
import { menuItemJson } from '../shared/business.test-support';
import { AddDishDialog } from './add-dish-dialog';
import { withSignedInOwner } from '../shared/signed-in-owner.test-support';

/** Each case's own venue, so no memory of an attempt reaches the next case. */
let venues = 0;

const Providers = withSignedInOwner();

/** A venue whose first dish fails with a 504, put on the menu or not as `carriedOut` says. */
function venueFailingOnce(carriedOut: boolean) {
  venues += 1;
  const venueId = `v-${String(venues)}`;
  const menuPath = `/food/venues/${venueId}/menu`;
  const made: unknown[] = [];
  let posts = 0;
  const service = installFakeService((request) => {
    if (request.path.startsWith(`${menuPath}?`)) {
      return envelope({ sections: [], items: [...made].reverse() });
    }
    if (request.path === menuPath && request.method === 'POST') {
      posts += 1;
      const dish = menuItemJson({
        id: `d${String(posts)}`,
        name: 'Qozon kabob',
        section: null,
        priceTiyin: 6_500_000,
        createdAt: new Date(Date.UTC(2026, 2, 1, 9, posts)).toISOString(),
      });
      if (posts > 1 || carriedOut) made.push(dish);
      return posts > 1 ? envelope(dish, 201) : json(504, { message: 'Gateway Timeout' });
    }
    return json(500, { message: 'no route' });
  });
  const creations = () =>
    service.requests.filter((one) => one.path === menuPath && one.method === 'POST');
  return { venueId, creations };
}

async function submitTwice() {
  const user = userEvent.setup();
  await user.type(screen.getByLabelText('Nomi'), 'Qozon kabob');
  await user.type(screen.getByLabelText("Narx (so'm)"), '65000');
  const submit = screen.getByRole('button', { name: "Menyuga qo'shish" });
  await user.click(submit);
  await screen.findByText('Saqlanmadi. Qayta urinib ko‘ring.');
  await user.click(submit);
}

describe('"Menyuga qo\'shish" pressed again after a 504', () => {
  it('takes the dish the first press put on the menu and sends no second one', async () => {
    const { venueId, creations } = venueFailingOnce(true);
    const onClose = vi.fn();
    render(<AddDishDialog venueId={venueId} onClose={onClose} />, { wrapper: Providers });
    await submitTwice();
    await waitFor(() => {
      expect(onClose).toHaveBeenCalled();
    });
    expect(creations()).toHaveLength(1);
  });

  it('says the first press may still land when the look comes too soon', async () => {
    const { venueId, creations } = venueFailingOnce(false);
    render(<AddDishDialog venueId={venueId} onClose={vi.fn()} />, { wrapper: Providers });
    await submitTwice();
    expect(await screen.findByText(CREATION_UNSURE_TEXT)).toBeVisible();
    expect(creations()).toHaveLength(1);
  });
});
