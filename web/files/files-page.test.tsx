import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { VirtuosoGridMockContext } from 'react-virtuoso';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from '../service/fake-service.test-support';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../service/native/fake-shell.test-support';
import { createQueryClient } from '../service/query-client';
import { workspaceStore } from '../kit/workspace-store';
import FilesPage, { FILES_TEXTS } from './files-page';
import { stubResizeObserver } from '../kit/dialog.test-support';

function item(id: string, media: Record<string, unknown> = {}) {
  return {
    messageId: `m-${id}`,
    seq: id,
    // A local time, so the tile shows this day in any zone.
    at: '2026-03-05T10:00:00',
    media: {
      id: `f-${id}`,
      kind: 'DOCUMENT',
      url: `https://cdn.tavlo.uz/f/${id}.pdf`,
      thumbUrl: null,
      mimeType: 'application/pdf',
      width: null,
      height: null,
      durationMs: null,
      ...media,
    },
  };
}

function page(items: unknown[], nextCursor: string | null) {
  return envelope({ items, nextCursor, hasMore: nextCursor !== null });
}

let service: FakeService | undefined;
let shell: FakeShell | undefined;

beforeEach(() => {
  workspaceStore.getState().resetAccountState();
});

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  service = undefined;
});

// The grid draws what fits a window this size: every tile the cases load.
const GRID = { viewportHeight: 4000, viewportWidth: 1000, itemHeight: 200, itemWidth: 150 };

function showFiles(
  conversationId: string | null,
  route: (request: SentRequest) => FakeReply | Promise<FakeReply>,
) {
  workspaceStore.getState().selectConversation(conversationId);
  stubResizeObserver();
  service = installFakeService(route);
  const client = createQueryClient();
  render(
    <QueryClientProvider client={client}>
      <VirtuosoGridMockContext.Provider value={GRID}>
        <FilesPage />
      </VirtuosoGridMockContext.Provider>
    </QueryClientProvider>,
  );
  return client;
}

const mediaRequests = () =>
  service?.requests.filter((request) => request.path.includes('/media')) ?? [];

// Generous waits: a loaded machine may take seconds to draw a page part.
configure({ asyncUtilTimeout: 10_000 });

describe('FilesPage', { timeout: 60_000 }, () => {
  it('asks for nothing without a selected conversation and leads back to the messages', async () => {
    workspaceStore.getState().setRail('files');
    showFiles(null, () => page([], null));
    expect(screen.getByRole('heading', { name: FILES_TEXTS.noSelection })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: FILES_TEXTS.toMessages }));
    expect(workspaceStore.getState().rail).toBe('messages');
    expect(mediaRequests()).toEqual([]);
  });

  it('shows a tile per file with its kind, its date and the missing link', async () => {
    showFiles('c-oila', () =>
      page(
        [
          item('1', {
            kind: 'IMAGE',
            mimeType: 'image/png',
            thumbUrl: 'https://cdn.tavlo.uz/t/1.jpg',
          }),
          item('2'),
          item('3', { url: null }),
          item('4', { kind: 'AUDIO', mimeType: 'audio/ogg' }),
        ],
        null,
      ),
    );
    await screen.findByText(`4${FILES_TEXTS.count}`);
    const tiles = screen.getAllByRole('button').filter((b) => b.classList.contains('media-tile'));
    expect(tiles.map((tile) => tile.textContent)).toEqual([
      'Rasm05 Mar 2026',
      'PDF05 Mar 2026',
      `PDF${FILES_TEXTS.unavailable}05 Mar 2026`,
      'Audio05 Mar 2026',
    ]);
    expect(tiles.map((tile) => (tile as HTMLButtonElement).disabled)).toEqual([
      false,
      false,
      true,
      false,
    ]);
    expect(tiles[2]?.title).toBe(FILES_TEXTS.unavailableTitle);
  });

  it('replaces a thumbnail that fails by the icon, and still tries another picture', async () => {
    showFiles('c-oila', () =>
      page(
        [
          item('1', { kind: 'IMAGE', thumbUrl: 'https://cdn.tavlo.uz/t/broken.jpg' }),
          item('2', { kind: 'IMAGE', thumbUrl: 'https://cdn.tavlo.uz/t/2.jpg' }),
        ],
        null,
      ),
    );
    await screen.findByText(`2${FILES_TEXTS.count}`);
    const pictures = document.querySelectorAll('img.media-tile-picture');
    expect(pictures).toHaveLength(2);
    act(() => {
      pictures[0]?.dispatchEvent(new Event('error'));
    });
    expect(document.querySelectorAll('img.media-tile-picture')).toHaveLength(1);
    expect(document.querySelectorAll('.media-kind')).toHaveLength(1);
  });

  it.each([
    ['https://cdn.tavlo.uz/f/1.pdf', 1, 0],
    ['ftp://cdn.tavlo.uz/f/1.pdf', 0, 1],
    ['file:///home/aziz/1.pdf', 0, 1],
  ])(
    'in the shell, %s reaches the opener %d times and shows %d toasts',
    async (url, opened, toasts) => {
      const failed = vi.spyOn(toast, 'error');
      showFiles('c-oila', () => page([item('1', { url })], null));
      const tile = await screen.findByRole('button', { name: /PDF/ });
      // The shell's own HTTP would carry the list; it only matters for the press.
      shell = installFakeShell();
      shell.on(COMMANDS.opener.openUrl, () => null);
      await userEvent.click(tile);
      await waitFor(() => {
        expect(shell?.callsOf(COMMANDS.opener.openUrl).length ?? 0).toBe(opened);
        expect(failed).toHaveBeenCalledTimes(toasts);
      });
      if (opened > 0) expect(shell.callsOf(COMMANDS.opener.openUrl)[0]?.args).toEqual({ url });
    },
  );

  it('shows the toast when the opener refuses', async () => {
    const failed = vi.spyOn(toast, 'error');
    showFiles('c-oila', () => page([item('1')], null));
    const tile = await screen.findByRole('button', { name: /PDF/ });
    shell = installFakeShell();
    shell.on(COMMANDS.opener.openUrl, () => {
      throw new NativeFailure('no handler');
    });
    await userEvent.click(tile);
    await waitFor(() => {
      expect(failed).toHaveBeenCalledWith(FILES_TEXTS.openFailed);
    });
  });

  it('in a browser opens a new context without opener, and a null answer is no failure', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const failed = vi.spyOn(toast, 'error');
    showFiles('c-oila', () => page([item('1')], null));
    await userEvent.click(await screen.findByRole('button', { name: /PDF/ }));
    expect(open).toHaveBeenCalledWith(
      'https://cdn.tavlo.uz/f/1.pdf',
      '_blank',
      'noopener,noreferrer',
    );
    expect(failed).not.toHaveBeenCalled();
  });

  it('retries a failed next page with the same cursor and then shows the end', async () => {
    let nextFails = true;
    showFiles('c-oila', (request) => {
      if (!request.path.includes('cursor=')) return page([item('1')], 'k2');
      if (nextFails) {
        nextFails = false;
        return json(404, { message: 'Topilmadi' });
      }
      return page([item('2')], null);
    });
    await userEvent.click(await screen.findByRole('button', { name: FILES_TEXTS.more }));
    expect(await screen.findByText(FILES_TEXTS.nextFailed)).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: FILES_TEXTS.retry }));
    expect(await screen.findByText(FILES_TEXTS.allShown)).toBeTruthy();
    expect(screen.getByRole('button', { name: FILES_TEXTS.moreDone })).toBeTruthy();
    expect(mediaRequests().map((request) => request.path)).toEqual([
      '/chat/conversations/c-oila/media',
      '/chat/conversations/c-oila/media?cursor=k2',
      '/chat/conversations/c-oila/media?cursor=k2',
    ]);
  });

  it('keeps the tiles when a refresh fails, and a double retry refetches once', async () => {
    let calls = 0;
    let release: (reply: FakeReply) => void = () => undefined;
    const client = showFiles('c-oila', () => {
      calls += 1;
      if (calls === 1) return page([item('1')], null);
      if (calls === 2) return json(404, { message: 'Topilmadi' });
      return new Promise<FakeReply>((resolve) => {
        release = resolve;
      });
    });
    // Not in jsdom; the page scrolls the heading into view after a retry.
    const scrolled = vi.fn();
    Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', {
      value: scrolled,
      configurable: true,
    });
    await screen.findByText(`1${FILES_TEXTS.count}`);
    void client.refetchQueries();
    expect(await screen.findByText(FILES_TEXTS.refreshFailed)).toBeTruthy();
    expect(screen.getAllByRole('button', { name: /PDF/ })).toHaveLength(1);
    const retry = within(screen.getByRole('alert')).getByRole('button', {
      name: FILES_TEXTS.retry,
    });
    await userEvent.click(retry);
    await userEvent.click(retry);
    expect(calls).toBe(3);
    release(page([item('1'), item('2')], null));
    expect(await screen.findByText(`2${FILES_TEXTS.count}`)).toBeTruthy();
    expect(document.activeElement?.id).toBe('files-heading');
    expect(scrolled).toHaveBeenCalledWith({ block: 'nearest' });
  });
});
