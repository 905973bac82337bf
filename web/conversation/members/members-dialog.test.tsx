import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversation } from '../../service/cache-sync/fixtures.test-support';
import { envelope, installFakeService } from '../../service/fake-service.test-support';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema, type Conversation, type MemberRole } from '../../service/types';
import {
  bootstrapJson,
  userSummaryJson,
  viewerJson,
} from '../../service/types/fixtures.test-support';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { formatParticipantCount } from './conversation-members-preview';
import { formatMemberCount, MembersDialog } from './members-dialog';

const VIEWER = 'u-viewer';

function memberJson(id: string, displayName: string, role: MemberRole) {
  return {
    user: { ...userSummaryJson(), id, displayName, username: null },
    role,
    joinedAt: '2025-01-15T10:00:00Z',
    lastReadSeq: '0',
  };
}

function groupWith(role: MemberRole, memberCount = 3): Conversation {
  const base = conversation();
  return { ...base, memberCount, viewer: { ...base.viewer, role } };
}

function renderDialog(shown: Conversation) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <MembersDialog conversation={shown} open onClose={() => undefined} />
    </QueryClientProvider>,
  );
}

beforeAll(installDialogSupport);

beforeEach(() => {
  const json = bootstrapJson();
  json.viewer = { ...viewerJson(), id: VIEWER };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(json));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// Generous: the first dialog of a run mounts slowly on a loaded machine.
describe('MembersDialog by the viewer role', { timeout: 30_000 }, () => {
  it.each([
    // viewer role, add bar, the owner row's control, the options offered for a plain member
    ['OWNER', true, 'select', ["A'zo", 'Admin', 'Egasi']],
    ['ADMIN', true, 'Egasi', ["A'zo", 'Admin']],
    ['MEMBER', false, 'Egasi', null],
  ] as const)('a viewer of role %s', async (role, addBar, ownerControl, plainOptions) => {
    installFakeService(() =>
      envelope({
        items: [
          memberJson('u-owner', 'Olim Qodirov', 'OWNER'),
          memberJson('u-plain', 'Nodira Karimova', 'MEMBER'),
          memberJson(VIEWER, 'Aziz Karimov', role),
        ],
        nextCursor: null,
        hasMore: false,
      }),
    );
    renderDialog(groupWith(role));
    const own = await screen.findByRole('listitem', { name: 'Aziz Karimov' });

    expect(screen.queryByRole('button', { name: "A'zo qo'shish" }) !== null).toBe(addBar);
    // The own row: "(siz)", never a control over oneself.
    expect(within(own).getByText('Aziz Karimov (siz)')).toBeInTheDocument();
    expect(within(own).queryByRole('combobox')).toBeNull();
    expect(within(own).queryByRole('button')).toBeNull();

    const ownerRow = screen.getByRole('listitem', { name: 'Olim Qodirov' });
    if (ownerControl === 'select') {
      expect(
        within(ownerRow).getByRole('combobox', { name: 'Olim Qodirov: suhbatdagi rol' }),
      ).toHaveValue('OWNER');
    } else {
      expect(within(ownerRow).queryByRole('combobox')).toBeNull();
      expect(within(ownerRow).queryByRole('button')).toBeNull();
      expect(within(ownerRow).getByText(ownerControl)).toBeInTheDocument();
    }

    const plainRow = screen.getByRole('listitem', { name: 'Nodira Karimova' });
    const select = within(plainRow).queryByRole('combobox');
    if (plainOptions === null) {
      expect(select).toBeNull();
      expect(within(plainRow).getByText("A'zo")).toBeInTheDocument();
    } else {
      const options = within(plainRow).getAllByRole('option');
      expect(options.map((option) => option.textContent)).toEqual(plainOptions);
      expect(
        within(plainRow).getByRole('button', { name: "Nodira Karimova: a'zoni olib tashlash" }),
      ).toBeEnabled();
    }
  });
});

describe('member counts', () => {
  it.each([
    [4, "4 a'zo", '4 ishtirokchi'],
    // Four digits are grouped, with the Uzbek format's own separator (a no-break space).
    [1234, "1\u00a0234 a'zo", '1\u00a0234 ishtirokchi'],
    [1_234_567, "1\u00a0234\u00a0567 a'zo", '1\u00a0234\u00a0567 ishtirokchi'],
  ])('%i members read "%s" and "%s"', (count, footer, preview) => {
    expect(formatMemberCount(count)).toBe(footer);
    expect(formatParticipantCount(count)).toBe(preview);
    expect(formatMemberCount(count)).toBe(`${new Intl.NumberFormat('uz').format(count)} a'zo`);
  });

  it('shows the conversation member count in the footer', async () => {
    installFakeService(() => envelope({ items: [], nextCursor: null, hasMore: false }));
    renderDialog(groupWith('MEMBER', 1234));
    await screen.findByText("Hozircha a'zolar yo'q.");
    const footer = screen.getByRole('dialog').querySelector('.members-count');
    expect(footer?.textContent).toBe("1\u00a0234 a'zo");
  });
});
