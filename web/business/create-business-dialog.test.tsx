// "Biznesni yaratish" pressed again after a failure that may hide a made business.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CREATION_UNSURE_TEXT } from '../service/create-once';
import { envelope, installFakeService, json } from '../service/fake-service.test-support';
import { CreateBusinessDialog } from './create-business-dialog';
import { managedBusinessJson } from './shared/business.test-support';
import { withSignedInOwner } from './shared/signed-in-owner.test-support';

const Providers = withSignedInOwner();

const CATEGORY = managedBusinessJson().category as Record<string, unknown>;

/**
 * A service whose first creation of `name` fails with a 504, carried out or not as `carriedOut`
 * says; the viewer's businesses hold what it made.
 */
function serviceFailingOnce(name: string, carriedOut: boolean) {
  const made: unknown[] = [];
  let posts = 0;
  const service = installFakeService((request) => {
    if (request.path.startsWith('/businesses/categories')) return envelope([CATEGORY]);
    if (request.path === '/businesses/mine') return envelope([...made].reverse());
    if (request.path === '/businesses' && request.method === 'POST') {
      posts += 1;
      const business = managedBusinessJson({ id: `b${String(posts)}`, name });
      if (posts > 1 || carriedOut) made.push(business);
      return posts > 1 ? envelope(business, 201) : json(504, { message: 'Gateway Timeout' });
    }
    return json(500, { message: 'no route' });
  });
  const creations = () =>
    service.requests.filter((one) => one.path === '/businesses' && one.method === 'POST');
  return { creations };
}

async function fillAndSubmit(name: string) {
  const user = userEvent.setup();
  await user.type(screen.getByLabelText('Biznes nomi'), name);
  await screen.findByRole('option', { name: CATEGORY.nameUz as string });
  await user.selectOptions(screen.getByLabelText("Yo'nalish"), CATEGORY.id as string);
  const submit = screen.getByRole('button', { name: 'Biznesni yaratish' });
  await user.click(submit);
  await screen.findByText('Saqlanmadi. Qayta urinib ko‘ring.');
  await user.click(submit);
}

describe('"Biznesni yaratish" pressed again after a 504', () => {
  it('opens the business the first press made and sends no second one', async () => {
    const { creations } = serviceFailingOnce('Sebzor Barber', true);
    const onCreated = vi.fn();
    render(<CreateBusinessDialog onClose={vi.fn()} onCreated={onCreated} />, {
      wrapper: Providers,
    });
    await fillAndSubmit('Sebzor Barber');
    await waitFor(() => {
      expect(onCreated).toHaveBeenCalledWith('b1');
    });
    expect(creations()).toHaveLength(1);
  });

  it('says the first press may still be made when the look comes too soon, sending nothing', async () => {
    const { creations } = serviceFailingOnce('Beshyog‘och Barber', false);
    render(<CreateBusinessDialog onClose={vi.fn()} onCreated={vi.fn()} />, {
      wrapper: Providers,
    });
    await fillAndSubmit('Beshyog‘och Barber');
    expect(await screen.findByText(CREATION_UNSURE_TEXT)).toBeVisible();
    expect(creations()).toHaveLength(1);
  });
});
