// @vitest-environment node
// The one-to-one call session taking a call: ringing, answering, and a second call during one.
import { describe, expect, it, vi } from 'vitest';
import type { Call } from '../../service/types';
import {
  CLOSE_AFTER_END_IN_PAGE_MS,
  CLOSE_AFTER_END_IN_WINDOW_MS,
  HEARTBEAT_MS,
  PEER_ABSENT_MS,
  RINGING_GIVE_UP_MS,
  RINGING_REFRESH_MS,
} from './person-call-schedule';
import { PERSON_CALL_TEXTS, waitingCallNotice } from './person-call-state';
import {
  answeredAndConnected,
  call,
  harness,
  PEER,
  session,
  withSessionTimers,
  type Harness,
} from './person-call-session.test-support';

withSessionTimers();

describe('PersonCallSession, incoming', () => {
  it('takes "call.incoming" only while idle, acknowledges it and rings', () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    expect(s.state.phase).toBe('incoming');
    expect(h.acks).toEqual(['call-1']);
    expect(h.tones).toContain('start:incoming');
    s.takeIncoming(call({ id: 'call-2' }));
    expect(s.state.call?.id).toBe('call-1');
  });

  it.each<[string, Partial<Call>]>([
    ['placed by the viewer on another device', { viewer: { role: 'CALLER', actions: ['CANCEL'] } }],
    ['no longer ringing', { status: 'ACTIVE' }],
  ])('a "call.incoming" of a call %s offers no answer', (_, change) => {
    const h = harness();
    const s = session(h);
    s.onIncoming(call(change));
    expect(s.state.phase).toBe('idle');
    expect(h.acks).toEqual([]);
  });

  it('unanswered for 60 s ends with "Javob berilmadi", sends no decline, and closes the window', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await vi.advanceTimersByTimeAsync(RINGING_GIVE_UP_MS);
    expect(s.state.phase).toBe('ended');
    expect(s.state.endText).toBe(PERSON_CALL_TEXTS.unanswered);
    expect(h.actions).toEqual([]);
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_END_IN_WINDOW_MS);
    expect(h.finished).toBe(1);
  });

  it('re-reads the ringing call every 4 s and ends when the service ended it', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    h.ports.getCall = (id) =>
      Promise.resolve(call({ id, status: 'ENDED', endReason: 'CANCELLED' }));
    await vi.advanceTimersByTimeAsync(RINGING_REFRESH_MS);
    expect(s.state.phase).toBe('ended');
    expect(s.state.endText).toBe("Javobsiz qo'ng'iroq");
  });

  it.each<[string, string, boolean]>([
    ['another device', 'device-phone', true],
    ['this installation', 'device-here', false],
  ])('"call.claimed" by %s ends the ringing: %s', async (_, deviceId, ends) => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.actions).toEqual([]);
    });
    await Promise.resolve();
    s.onClaimed('call-1', deviceId);
    expect(s.state.phase).toBe(ends ? 'ended' : 'incoming');
    if (ends) expect(s.state.endText).toBe(PERSON_CALL_TEXTS.claimed);
  });

  it('declining ends locally, then sends "decline"', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await s.decline();
    expect(s.state.endText).toBe(PERSON_CALL_TEXTS.declined);
    expect(h.actions).toEqual([['call-1', 'decline']]);
  });

  it('accepting goes connecting and beats the heart at once and every 15 s', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    expect(s.state.phase).toBe('connecting');
    expect(h.actions).toEqual([['call-1', 'heartbeat']]);
    await vi.advanceTimersByTimeAsync(HEARTBEAT_MS);
    expect(h.actions).toEqual([
      ['call-1', 'heartbeat'],
      ['call-1', 'heartbeat'],
    ]);
  });

  it('a failed accept while the call still rings returns to ringing with the message', async () => {
    const h = harness();
    h.ports.acceptCall = () => Promise.reject(new Error('Server band'));
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    expect(s.state.phase).toBe('incoming');
    expect(s.state.failure).toBe('Server band');
    expect(s.state.busy).toBe(false);
  });

  it('the other party absent for 30 s fails with "Suhbatdosh qayta ulanmadi"', async () => {
    const h = harness();
    const s = await answeredAndConnected(h);
    h.rooms[0]?.push({ peerPresent: false });
    expect(s.state.phase).toBe('reconnecting');
    await vi.advanceTimersByTimeAsync(PEER_ABSENT_MS);
    expect(s.state.phase).toBe('error');
    expect(s.state.failure).toBe(PERSON_CALL_TEXTS.peerGone);
    expect(h.actions.at(-1)).toEqual(['call-1', 'hangup']);
  });

  it.each<[string, (h: Harness) => void]>([
    [
      'the other party stayed away',
      (h) => {
        h.rooms[0]?.push({ peerPresent: false });
      },
    ],
    [
      'the media room was lost',
      (h) => {
        h.rooms[0]?.lost();
      },
    ],
  ])('a call that failed because %s beats no more and hangs up only once', async (_, failing) => {
    const h = harness();
    const s = await answeredAndConnected(h);
    failing(h);
    await vi.advanceTimersByTimeAsync(PEER_ABSENT_MS);
    expect(s.state.phase).toBe('error');
    const failedAt = h.actions.length;
    expect(h.actions.at(-1)).toEqual(['call-1', 'hangup']);
    // The error screen stays until the user acts: a minute of it sends nothing more.
    await vi.advanceTimersByTimeAsync(2 * PEER_ABSENT_MS);
    expect(h.actions.slice(failedAt)).toEqual([]);
    expect(s.state.phase).toBe('error');
    expect(s.state.elapsedSeconds).toBe(0);
  });

  it('an expect-incoming window with no ringing call stops the ringtone and finishes', async () => {
    const h = harness({ window: true });
    const s = session(h, true);
    await s.refresh();
    expect(h.ringtone).toEqual([false]);
    expect(h.finished).toBe(1);
  });

  it('an expect-incoming window takes the ringing call it finds', async () => {
    const h = harness({
      window: true,
      listed: [call({ viewer: { role: 'CALLER', actions: [] } }), call({ id: 'call-9' })],
    });
    const s = session(h, true);
    await s.refresh();
    expect(s.state.call?.id).toBe('call-9');
    expect(h.finished).toBe(0);
  });
});

describe('PersonCallSession, a second call during a call', () => {
  const second = call({ id: 'call-2', peer: { ...PEER, id: 'u-jasur', displayName: 'Jasur' } });

  it('does not ring over the call: no tone, no acknowledgement, only the notice', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    h.tones.length = 0;
    h.ringtone.length = 0;
    s.onIncoming(second);
    expect(s.state).toMatchObject({ phase: 'connecting', notice: waitingCallNotice('Jasur') });
    expect(s.state.call?.id).toBe('call-1');
    expect(h.acks).toEqual(['call-1']);
    expect(h.tones).toEqual([]);
    expect(h.ringtone).toEqual([]);
    // Its end takes the notice away.
    s.onEnded({ ...second, status: 'ENDED', endReason: 'MISSED' });
    expect(s.state.notice).toBeNull();
  });

  it('in a page, is taken once the call ended if it still rings', async () => {
    const h = harness({ listed: [second] });
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    s.onIncoming(second);
    await s.hangUp();
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_END_IN_PAGE_MS);
    expect(s.state.phase).toBe('incoming');
    expect(s.state.call?.id).toBe('call-2');
    expect(h.acks).toEqual(['call-1', 'call-2']);
  });
});
