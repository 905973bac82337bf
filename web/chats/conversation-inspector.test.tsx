import { FluentProvider } from '@fluentui/react-components';
import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type SentRequest,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { installDialogSupport, resetWorkspace, signIn } from '../app/desktop/desktop.test-support';
import type { ConfirmationKind } from '../kit';
import { LIGHT_THEME } from '../app/root/themes';
import { ChatSearchStandIn } from '../kit/workspace-actions.test-support';
import { workspaceStore } from '../kit/workspace-store';
import { ConversationInspector } from './conversation-inspector';
import type { Conversation } from '../service/types';
import { chat, user } from './fixtures.test-support';
import { INSPECTOR_TEXTS } from './inspector-texts';

const WAIT = { timeout: 10_000 } as const;
const CONFIRM_TITLES: Readonly<Record<ConfirmationKind, string>> = {
  leave: 'Suhbatni tark etish',
  decline: "So'rovni rad etish",
  clear: 'Tarixni tozalash',
  'remove-member': "A'zoni olib tashlash",
  'delete-message': "Xabarni o'chirish",
};
const OILA = chat({ id: 'c-oila', title: 'Oila' });

type Around = 'details button' | 'list search' | 'nothing';

/** The inspector of Oila, with the details button and the list's search beside it as asked. */
function renderInspector(around: Around, conversation: Conversation = OILA): void {
  workspaceStore.setState({ conversationId: conversation.id, inspectorOpen: true });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <FluentProvider theme={LIGHT_THEME}>
        {around === 'details button' && (
          <button type="button" id="conversation-info-trigger">
            Tafsilotlar
          </button>
        )}
        {around !== 'nothing' && <ChatSearchStandIn />}
        <ConversationInspector />
      </FluentProvider>
    </QueryClientProvider>,
  );
}

function conversationRoute(conversation: FakeReply): (request: SentRequest) => FakeReply {
  return (request) => {
    if (
      request.path.startsWith(`/chat/conversations/${OILA.id}?`) ||
      request.path === `/chat/conversations/${OILA.id}`
    ) {
      return conversation;
    }
    // Members, pins and the profile: empty answers are enough here.
    return envelope({ items: [], nextCursor: null, hasMore: false });
  };
}

beforeEach(() => {
  installDialogSupport();
  signIn();
  resetWorkspace();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('ConversationInspector', { timeout: 30_000 }, () => {
  it.each<[string, Around, string | null]>([
    ['the details button takes it', 'details button', 'conversation-info-trigger'],
    ['without that button, the list search takes it', 'list search', 'search'],
    ['with neither, it stays on the page', 'nothing', null],
  ])('closing with the focus fallen to the page: %s', async (_case, around, target) => {
    const user = userEvent.setup();
    installFakeService(() => pending());
    renderInspector(around);
    const dialog = await screen.findByRole('dialog', { name: INSPECTOR_TEXTS.label }, WAIT);
    expect(within(dialog).getByText(INSPECTOR_TEXTS.loading)).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: INSPECTOR_TEXTS.close }));
    // The closing button goes with the dialog, so the focus falls to the page.
    await waitFor(() => {
      expect(workspaceStore.getState().inspectorOpen).toBe(false);
    }, WAIT);
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => {
      if (target === 'search') {
        expect(screen.getByRole('textbox', { name: 'Suhbatlarni qidirish' })).toHaveFocus();
      } else if (target !== null) {
        expect(document.getElementById(target)).toHaveFocus();
      } else {
        expect(document.body).toHaveFocus();
      }
    }, WAIT);
  });

  it('leaves the focus where the person put it after closing', async () => {
    const user = userEvent.setup();
    installFakeService(() => pending());
    renderInspector('details button');
    const dialog = await screen.findByRole('dialog', { name: INSPECTOR_TEXTS.label }, WAIT);
    await user.click(within(dialog).getByRole('button', { name: INSPECTOR_TEXTS.close }));
    const search = screen.getByRole('textbox', { name: 'Suhbatlarni qidirish' });
    search.focus();
    await waitFor(() => {
      expect(workspaceStore.getState().inspectorOpen).toBe(false);
    }, WAIT);
    // A frame later the restore has run and found the focus taken.
    await new Promise((resolve) => window.requestAnimationFrame(resolve));
    expect(search).toHaveFocus();
  });

  it('closes on Escape', async () => {
    const user = userEvent.setup();
    installFakeService(() => pending());
    renderInspector('details button');
    const dialog = await screen.findByRole('dialog', { name: INSPECTOR_TEXTS.label }, WAIT);
    within(dialog).getByRole('button', { name: INSPECTOR_TEXTS.close }).focus();
    await user.keyboard('{Escape}');
    await waitFor(() => {
      expect(workspaceStore.getState().inspectorOpen).toBe(false);
    }, WAIT);
  });

  it('shows a failed load with a retry that asks again, then the details', async () => {
    const user = userEvent.setup();
    let answer: FakeReply = json(403, { message: "Ruxsat yo'q" });
    const service = installFakeService((request) => conversationRoute(answer)(request));
    renderInspector('details button');
    const alert = await screen.findByRole('alert', {}, WAIT);
    expect(alert).toHaveTextContent(INSPECTOR_TEXTS.loadFailed);
    answer = envelope(OILA);
    const asked = service.requests.length;
    await user.click(within(alert).getByRole('button', { name: INSPECTOR_TEXTS.retry }));
    await waitFor(() => {
      expect(service.requests.length).toBeGreaterThan(asked);
    }, WAIT);
    const dialog = screen.getByRole('dialog', { name: INSPECTOR_TEXTS.label });
    expect(await within(dialog).findByText('Oila', {}, WAIT)).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each<[string, Conversation, string, ConfirmationKind]>([
    ['leaving a group', OILA, INSPECTOR_TEXTS.leave, 'leave'],
    [
      'declining a request',
      chat({ ...OILA, viewer: { isRequest: true } }),
      INSPECTOR_TEXTS.decline,
      'decline',
    ],
    [
      'clearing a direct chat',
      chat({ ...OILA, type: 'DM', counterpart: user('u2', 'Ali') }),
      INSPECTOR_TEXTS.clear,
      'clear',
    ],
  ])(
    '%s closes the inspector, so the next conversation opens without it',
    async (_case, conversation, button, kind) => {
      const user = userEvent.setup();
      const answers: Record<ConfirmationKind, unknown> = {
        leave: { left: true },
        decline: { declined: true },
        clear: { deleted: true },
        'remove-member': null,
        'delete-message': null,
      };
      installFakeService((request) =>
        request.method === 'POST'
          ? envelope(answers[kind])
          : conversationRoute(envelope(conversation))(request),
      );
      renderInspector('list search', conversation);
      const dialog = await screen.findByRole('dialog', { name: INSPECTOR_TEXTS.label }, WAIT);
      await user.click(await within(dialog).findByRole('button', { name: button }, WAIT));
      const confirmation = await screen.findByRole('dialog', { name: CONFIRM_TITLES[kind] }, WAIT);
      await user.click(within(confirmation).getByRole('button', { name: CONFIRM_TITLES[kind] }));

      await waitFor(() => {
        expect(workspaceStore.getState()).toMatchObject({
          conversationId: null,
          inspectorOpen: false,
        });
      }, WAIT);
      expect(screen.queryByRole('dialog')).toBeNull();
      // With the conversation gone, focus goes to the list's search.
      await waitFor(() => {
        expect(screen.getByRole('textbox', { name: 'Suhbatlarni qidirish' })).toHaveFocus();
      }, WAIT);

      act(() => {
        workspaceStore.getState().selectConversation('c-next');
      });
      expect(screen.queryByRole('dialog')).toBeNull();
    },
  );
});
