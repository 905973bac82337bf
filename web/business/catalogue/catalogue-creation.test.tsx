// "Qo'shish" in a new service or team member pressed again after a 504 that may hide the record.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CREATION_UNSURE_TEXT } from '../../service/create-once';
import { envelope, installFakeService, json } from '../../service/fake-service.test-support';
import { ManagedBusinessSchema } from '../../service/types';
import { managedBusinessJson } from '../shared/business.test-support';
import { ServiceDialog } from './service-dialog';
import { STAFF_AGAIN_TEXTS, StaffDialog } from './staff-dialog';
import { withSignedInOwner } from '../shared/signed-in-owner.test-support';

/** Each case's own business, so no memory of an attempt reaches the next case. */
let businesses = 0;

const Providers = withSignedInOwner();

/**
 * A business whose first `records` creation fails with a 504, carried out or not as `carriedOut`
 * says; later ones are made. Each record made has its own id.
 */
function businessFailingOnce(records: 'services' | 'staff', carriedOut: boolean) {
  businesses += 1;
  const id = `b-${String(businesses)}`;
  const base = managedBusinessJson({ id });
  const made: Record<string, unknown>[] = [];
  let posts = 0;
  // What the dialog sends, as the service keeps it.
  const record = (n: number): Record<string, unknown> => {
    const [template] = base[records] as Record<string, unknown>[];
    const sent =
      records === 'services'
        ? {
            name: 'Soqol olish',
            durationMin: 30,
            price: { type: 'ON_REQUEST', tiyin: null, currency: 'UZS' },
          }
        : { displayName: 'Aziz Karimov', title: null };
    return { ...template, ...sent, id: `new-${String(n)}` };
  };
  const service = installFakeService((request) => {
    if (request.path === `/businesses/${id}/manage`) {
      return envelope({ ...base, [records]: [...(base[records] as unknown[]), ...made] });
    }
    if (request.path === `/businesses/${id}/${records}` && request.method === 'POST') {
      posts += 1;
      const one = record(posts);
      if (posts > 1 || carriedOut) made.push(one);
      return posts > 1 ? envelope(one, 201) : json(504, { message: 'Gateway Timeout' });
    }
    return json(500, { message: 'no route' });
  });
  const creations = () =>
    service.requests.filter(
      (one) => one.path === `/businesses/${id}/${records}` && one.method === 'POST',
    );
  return { business: ManagedBusinessSchema.parse(base), made, creations };
}

async function submitTwice(fill: () => Promise<void>) {
  const user = userEvent.setup();
  await fill();
  const submit = screen.getByRole('button', { name: "Qo'shish" });
  await user.click(submit);
  await screen.findByText('Saqlanmadi. Qayta urinib ko‘ring.');
  await user.click(submit);
  return user;
}

const fillService = async () => {
  await userEvent.setup().type(screen.getByLabelText('Nomi'), 'Soqol olish');
};
const fillStaff = async () => {
  await userEvent.setup().type(screen.getByLabelText('Ism va familiya'), 'Aziz Karimov');
};

describe('"Yangi xizmat" pressed again after a 504', () => {
  it('takes the service the first press added and sends no second one', async () => {
    const { business, creations } = businessFailingOnce('services', true);
    const onClose = vi.fn();
    render(<ServiceDialog businessId={business.id} onClose={onClose} />, { wrapper: Providers });
    await submitTwice(fillService);
    await waitFor(() => {
      expect(onClose).toHaveBeenCalled();
    });
    expect(creations()).toHaveLength(1);
  });

  it('says the first press may still be added when the look comes too soon', async () => {
    const { business, creations } = businessFailingOnce('services', false);
    render(<ServiceDialog businessId={business.id} onClose={vi.fn()} />, { wrapper: Providers });
    await submitTwice(fillService);
    expect(await screen.findByText(CREATION_UNSURE_TEXT)).toBeVisible();
    expect(creations()).toHaveLength(1);
  });
});

describe('"Yangi jamoa a\'zosi" pressed again after a 504 that added the person', () => {
  it.each([
    // The person the first press added is enough: nothing more is sent.
    [STAFF_AGAIN_TEXTS.enough, 1],
    // Two people may share a name: asked for, a second one is added.
    [STAFF_AGAIN_TEXTS.again, 2],
  ])('asks before adding a second one; "%s" leaves %i', async (choice, count) => {
    const { business, made, creations } = businessFailingOnce('staff', true);
    const onClose = vi.fn();
    render(<StaffDialog business={business} onClose={onClose} />, { wrapper: Providers });
    const user = await submitTwice(fillStaff);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      STAFF_AGAIN_TEXTS.question('Aziz Karimov'),
    );
    expect(creations()).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: choice }));
    await waitFor(() => {
      expect(onClose).toHaveBeenCalled();
    });
    expect(creations()).toHaveLength(count);
    expect(made).toHaveLength(count);
  });
});
