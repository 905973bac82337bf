import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  envelope,
  installSignedInService,
  type FakeService,
} from '../../service/fake-service.test-support';
import { clearStoredSession } from '../../service/session-bridge';
import { messageJson } from '../../service/types/fixtures.test-support';
import { message, renderWithQueries } from './cards.test-support';
import { LinkPreviewList } from './link-preview-list';

const preview = (n: number, url = `https://site${n}.example/page`) => ({
  url,
  kind: 'web',
  title: `Sarlavha ${n}`,
  description: n === 1 ? 'Tavsif' : null,
  image: null,
  siteName: `site${n}.example`,
});

const SEQ = '12345678901234567890';
let service: FakeService;
let shell: FakeShell | null = null;

function page(previews: unknown[]) {
  return envelope({
    items: [{ ...messageJson(), id: 'm1', seq: SEQ, linkPreviews: previews }],
    hasMore: false,
    nextBeforeSeq: null,
    latestSeq: SEQ,
  });
}

beforeEach(async () => {
  service = await installSignedInService();
});

afterEach(async () => {
  cleanup();
  shell?.remove();
  shell = null;
  vi.unstubAllGlobals();
  await clearStoredSession();
});

const links = () => screen.queryAllByRole('link');

describe('LinkPreviewList', () => {
  it('draws only http(s) previews, at most three', () => {
    const previews = [
      preview(1),
      preview(9, 'javascript:alert(1)'),
      preview(2, 'http://plain.example/'),
      preview(8, 'ftp://files.example/'),
      preview(3),
      preview(4),
    ];
    renderWithQueries(
      <LinkPreviewList message={message({ linkPreviews: previews, linkPreviewState: 'ready' })} />,
    );
    expect(links().map((link) => link.getAttribute('aria-label'))).toEqual([
      'Sarlavha 1 havolasini ochish',
      'Sarlavha 2 havolasini ochish',
      'Sarlavha 3 havolasini ochish',
    ]);
    const first = links()[0];
    expect(first).toHaveAttribute('target', '_blank');
    expect(first).toHaveAttribute('rel', 'noopener noreferrer');
    expect(first).toHaveTextContent('site1.exampleSarlavha 1Tavsif');
    expect(service.requests).toHaveLength(0);
  });

  it('fetches pending previews once, from one before the message', async () => {
    service.answer(() => page([preview(1)]));
    const pendingMessage = message({ seq: SEQ, linkPreviewState: 'pending' });
    const { client, rerender } = renderWithQueries(<LinkPreviewList message={pendingMessage} />);
    expect(screen.getByRole('status')).toHaveTextContent("Havola ko'rinishi yuklanmoqda…");
    await screen.findByRole('link', { name: 'Sarlavha 1 havolasini ochish' });
    expect(service.requests).toHaveLength(1);
    const query = new URL(service.requests[0]?.url ?? '').searchParams;
    expect(query.get('afterSeq')).toBe('12345678901234567889');
    expect(client.getQueryData(['message-link-previews', 'm1', null])).toHaveLength(1);
    // Drawn again, and with the focus back on the window: no second request.
    rerender(<LinkPreviewList message={{ ...pendingMessage }} />);
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    expect(service.requests).toHaveLength(1);
  });

  it('fetches again after an edit', async () => {
    service.answer(() => page([preview(1)]));
    const pendingMessage = message({ seq: SEQ, linkPreviewState: 'pending' });
    const { rerender } = renderWithQueries(<LinkPreviewList message={pendingMessage} />);
    await screen.findByRole('link');
    rerender(<LinkPreviewList message={{ ...pendingMessage, editedAt: '2024-03-01T10:00:00Z' }} />);
    await waitFor(() => {
      expect(service.requests).toHaveLength(2);
    });
  });

  it('offers to fetch again after a failure', async () => {
    renderWithQueries(
      <LinkPreviewList message={message({ seq: SEQ, linkPreviewState: 'pending' })} />,
    );
    const retry = await screen.findByRole('button', { name: 'Havolani qayta yuklash' });
    service.answer(() => page([preview(2)]));
    fireEvent.click(retry);
    await screen.findByRole('link', { name: 'Sarlavha 2 havolasini ochish' });
  });

  it('draws nothing for a pending message whose previews came back empty', async () => {
    service.answer(() => page([]));
    const { container } = renderWithQueries(
      <LinkPreviewList message={message({ seq: SEQ, linkPreviewState: 'pending' })} />,
    );
    await waitFor(() => {
      expect(container).toBeEmptyDOMElement();
    });
  });

  it.each([
    ['hands a click to the system opener in the shell, failures ignored', true],
    ['leaves a click to the browser elsewhere', false],
  ])('%s', async (_case, inShell) => {
    if (inShell) {
      shell = installFakeShell();
      shell.on(COMMANDS.opener.openUrl, () => {
        throw new Error('no handler');
      });
    }
    renderWithQueries(
      <LinkPreviewList
        message={message({ linkPreviews: [preview(1)], linkPreviewState: 'ready' })}
      />,
    );
    const clicked = fireEvent.click(links()[0] ?? document.body);
    expect(clicked).toBe(!inShell);
    if (shell) {
      expect(shell.callsOf(COMMANDS.opener.openUrl).map((call) => call.args)).toEqual([
        { url: 'https://site1.example/page' },
      ]);
    }
    await act(() => Promise.resolve());
  });
});
