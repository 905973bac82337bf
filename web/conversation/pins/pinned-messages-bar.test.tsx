import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installSignedInService,
  json,
  type FakeService,
} from '../../service/fake-service.test-support';
import { queryKeys } from '../../service/query-keys';
import { clearStoredSession } from '../../service/session-bridge';
import { messageJson } from '../../service/types/fixtures.test-support';
import { mediaJson, renderWithQueries } from '../cards/cards.test-support';
import { PinnedMessagesBar } from './pinned-messages-bar';

let service: FakeService;

const pin = (id: string, fields: Record<string, unknown> = {}) => ({
  ...messageJson(),
  id,
  isPinned: true,
  ...fields,
});

beforeEach(async () => {
  service = await installSignedInService();
});

afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  await clearStoredSession();
});

function showBar(pins: unknown[] | 'failed') {
  service.answer(() => (pins === 'failed' ? json(500, { message: 'Xato' }) : envelope(pins)));
  const onJump = vi.fn();
  const rendered = renderWithQueries(<PinnedMessagesBar conversationId="c-oila" onJump={onJump} />);
  return { onJump, ...rendered };
}

const bar = () => screen.findByRole('button', { name: /^Qadalgan xabar/ });

describe('PinnedMessagesBar', () => {
  it('walks through three pins and wraps around', async () => {
    const { onJump } = showBar([
      pin('m1', { body: '  Shanba soat 10 da  ' }),
      pin('m2', { body: 'Manzil: Chilonzor' }),
      pin('m3', { body: 'Palov' }),
    ]);
    for (const name of [
      'Qadalgan xabar 1 / 3: Shanba soat 10 da',
      'Qadalgan xabar 2 / 3: Manzil: Chilonzor',
      'Qadalgan xabar 3 / 3: Palov',
      'Qadalgan xabar 1 / 3: Shanba soat 10 da',
    ]) {
      const button = await bar();
      expect(button).toHaveAccessibleName(name);
      fireEvent.click(button);
    }
    expect(onJump.mock.calls.map(([id]) => id as string)).toEqual(['m1', 'm2', 'm3', 'm1']);
    expect((await bar()).querySelector('strong')).toHaveTextContent('Qadalgan xabar 2 / 3');
  });

  it.each([
    {
      name: 'a body of blanks with attachments',
      fields: { body: '  ', attachments: [mediaJson()] },
      text: 'Biriktirilgan fayl',
    },
    { name: 'no body and no attachments', fields: { body: null }, text: 'Qadalgan xabar' },
  ])('names $name "$text"', async ({ fields, text }) => {
    showBar([pin('m1', fields)]);
    expect(await bar()).toHaveAccessibleName(`Qadalgan xabar 1 / 1: ${text}`);
  });

  it('shows no number in the title of a single pin', async () => {
    showBar([pin('m1', { body: 'Palov' })]);
    const title = (await bar()).querySelector('strong');
    expect(title?.firstChild?.textContent).toBe('Qadalgan xabar');
    expect(title?.querySelector('.sr-only')).toHaveTextContent('1 / 1');
  });

  it.each([
    { name: 'no pins', pins: [] },
    { name: 'a failed query', pins: 'failed' as const },
  ])('draws nothing with $name', async ({ pins }) => {
    const { client, container } = showBar(pins);
    await vi.waitFor(() => {
      expect(client.getQueryState(queryKeys.pins.of('c-oila'))?.status).not.toBe('pending');
    });
    expect(container).toBeEmptyDOMElement();
  });

  it('keeps its place when the pins are fetched again', async () => {
    const { client } = showBar([pin('m1', { body: 'Bir' }), pin('m2', { body: 'Ikki' })]);
    fireEvent.click(await bar());
    service.answer(() =>
      envelope([
        pin('m1', { body: 'Bir' }),
        pin('m2', { body: 'Ikki' }),
        pin('m3', { body: 'Uch' }),
      ]),
    );
    await act(() => client.invalidateQueries({ queryKey: queryKeys.pins.of('c-oila') }));
    expect(await bar()).toHaveAccessibleName('Qadalgan xabar 2 / 3: Ikki');
  });
});
