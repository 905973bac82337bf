// The two call screens as the user sees them, over fake service calls and a fake media room.
import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../service/query-client';
import { sessionStore } from '../service/session-store';
import type { Call, GroupCall, UserSummary, Viewer } from '../service/types';
import { groupCallRequestStore, personCallRequestStore } from './shared/call-requests';
import { GroupCallController } from './group/group-call-controller';
import type { CallMediaSnapshot } from './media/call-media-snapshot';
import { PersonCallController } from './person/person-call-controller';
import { personCallOf } from './person/person-call-fixture.test-support';

const fake = vi.hoisted(() => ({
  prepareFailure: null as Error | null,
  roomSnapshot: {},
}));

vi.mock('./shared/load-call-media', async () => {
  const snapshot = await import('./media/call-media-snapshot');
  return {
    loadCallMedia: () =>
      Promise.resolve({
        INITIAL_CALL_MEDIA_SNAPSHOT: snapshot.INITIAL_CALL_MEDIA_SNAPSHOT,
        prepareCallDevices: () =>
          fake.prepareFailure === null
            ? Promise.resolve({ cameraAvailable: false, notice: null })
            : Promise.reject(fake.prepareFailure),
        createCallMedia: (onChange: (next: CallMediaSnapshot) => void) => ({
          current: snapshot.INITIAL_CALL_MEDIA_SNAPSHOT,
          connect: () => {
            onChange({ ...snapshot.INITIAL_CALL_MEDIA_SNAPSHOT, ...fake.roomSnapshot });
            return Promise.resolve();
          },
          disconnect: () => Promise.resolve(),
          setMicrophoneEnabled: () => Promise.resolve(),
          setCameraEnabled: () => Promise.resolve(),
          setScreenSharing: () => Promise.resolve(),
          switchDevice: () => Promise.resolve(),
          resumeAudio: () => Promise.resolve(),
        }),
      }),
  };
});

const PEER: UserSummary = {
  id: 'u-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Yusupova',
  avatarUrl: null,
  isVerified: false,
  isSelf: false,
};

function outgoingCall(): Call {
  return personCallOf(PEER, {
    createdAt: '2026-12-15T07:00:00.000Z',
    ringingAt: '2026-12-15T07:00:00.000Z',
    viewer: { role: 'CALLER', actions: ['CANCEL'] },
  });
}

function groupCall(): GroupCall {
  return {
    id: 'gc-1',
    conversationId: 'c-oila',
    kind: 'AUDIO',
    status: 'ACTIVE',
    startedBy: { ...PEER, id: 'u-aziz', isSelf: true, profileStyle: null },
    startedAt: '2026-12-15T07:00:00.000Z',
    endedAt: null,
    activeCount: 1,
    participants: [],
  };
}

const GRANT = { provider: 'LIVEKIT', serverUrl: 'wss://media.tavlo.uz', participantToken: 't' };

vi.mock('../service/endpoints/calls', () => ({
  startCall: () => Promise.resolve({ call: outgoingCall(), media: GRANT }),
  acceptCall: () => Promise.reject(new Error('not here')),
  sendCallAction: () => Promise.resolve(outgoingCall()),
  getCall: () => Promise.resolve(outgoingCall()),
  listCalls: () => Promise.resolve({ items: [], nextCursor: null, hasMore: false }),
  startGroupCall: () => Promise.resolve({ call: groupCall(), media: GRANT }),
  joinGroupCall: () => Promise.resolve({ call: groupCall(), media: GRANT }),
  getConversationGroupCall: () => Promise.resolve(null),
  sendGroupCallAction: () => Promise.resolve(groupCall()),
  setGroupCallHandRaised: () => Promise.resolve(groupCall()),
}));

const SILENT = 'Mikrofondan ovoz kelmayapti. Qurilma va tizim sozlamalarini tekshiring.';

function renderWithCache(node: React.ReactNode) {
  return render(<QueryClientProvider client={createQueryClient()}>{node}</QueryClientProvider>);
}

beforeEach(() => {
  fake.prepareFailure = null;
  fake.roomSnapshot = {};
});

afterEach(() => {
  cleanup();
  personCallRequestStore.setState({ request: null });
  groupCallRequestStore.setState({ request: null });
  sessionStore.getState().setSignedOut();
});

describe('the one-to-one call screen', () => {
  it("shows the media room's remark", async () => {
    fake.roomSnapshot = { connection: 'connected', notice: SILENT };
    renderWithCache(<PersonCallController />);
    act(() => {
      personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    });
    const overlay = await screen.findByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await within(overlay).findByText(SILENT);
  });

  it('shows the failure once, in the status line, after a failed start', async () => {
    fake.prepareFailure = new Error('Mikrofon uchun ruxsat berilmagan');
    renderWithCache(<PersonCallController />);
    act(() => {
      personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    });
    const overlay = await screen.findByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await waitFor(() => {
      expect(within(overlay).getByRole('status').textContent).toBe(
        'Mikrofon uchun ruxsat berilmagan',
      );
    });
    expect(within(overlay).getAllByText('Mikrofon uchun ruxsat berilmagan')).toHaveLength(1);
    within(overlay).getByRole('button', { name: 'Qayta urinish' });
  });
});

describe('the group call screen', () => {
  it("shows the media room's remark in the call", async () => {
    fake.roomSnapshot = { connection: 'connected', notice: SILENT };
    renderWithCache(<GroupCallController />);
    act(() => {
      groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    });
    (await screen.findByRole('button', { name: "Qo'ng'iroqni boshlash" })).click();
    // In the call (the joining screen has no leave control).
    await screen.findByRole('button', { name: "Qo'ng'iroqdan chiqish" });
    const overlay = screen.getByRole('dialog', { name: "Guruh qo'ng'irog'i" });
    within(overlay).getByText(SILENT);
  });

  it("the lobby's preview without a camera is the viewer's own avatar", async () => {
    const viewer = {
      id: 'u-aziz',
      displayName: 'Aziz Karimov',
      avatarUrl: 'https://media.tavlo.uz/avatars/aziz.jpg',
    } as Viewer;
    sessionStore.setState({ status: 'signed-in', viewer });
    renderWithCache(<GroupCallController />);
    act(() => {
      groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    });
    const lobby = await screen.findByRole('dialog', { name: "Qo'ng'iroqqa tayyorgarlik" });
    const preview = lobby.querySelector('.call-lobby-preview');
    expect(preview?.querySelector('img')?.getAttribute('src')).toBe(viewer.avatarUrl);
    expect(within(lobby).getByText('Siz')).toBeTruthy();
  });
});

// The call window placed no focus: its lobby opened on the body, and Enter on "Qo'ng'iroq qilish"
// or on "Yakunlash" dropped the focus to the body as the control went away.
describe('the keyboard focus on the call screens', () => {
  const focused = () => document.activeElement;

  it('the one-to-one call: the lobby, the call and its end each hold the focus', async () => {
    renderWithCache(<PersonCallController prejoin />);
    act(() => {
      personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    });
    const call = await screen.findByRole('button', { name: "Qo'ng'iroq qilish" });
    expect(focused()).toBe(call);
    act(() => {
      call.click();
    });
    const overlay = await screen.findByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await waitFor(() => {
      expect(focused()).toBe(within(overlay).getByRole('button', { name: 'Bekor qilish' }));
    });
    act(() => {
      within(overlay).getByRole('button', { name: 'Bekor qilish' }).click();
    });
    await waitFor(() => {
      expect(within(overlay).queryByRole('button', { name: 'Bekor qilish' })).toBeNull();
    });
    await waitFor(() => {
      expect(focused()).toBe(overlay);
    });
  });

  it('the group call: the lobby, the joining and the call each hold the focus', async () => {
    renderWithCache(<GroupCallController />);
    act(() => {
      groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    });
    const start = await screen.findByRole('button', { name: "Qo'ng'iroqni boshlash" });
    expect(focused()).toBe(start);
    act(() => {
      start.click();
    });
    const leave = await screen.findByRole('button', { name: 'Chiqish' });
    await waitFor(() => {
      expect(focused()).toBe(leave);
    });
  });
});
