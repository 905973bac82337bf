// The one-to-one call session on screen: the wake lock and the call window.
import { describe, expect, it, vi } from 'vitest';
import type { CallActionWord } from '../../service/endpoints/calls';
import type { CallKind } from '../../service/types';
import { PersonCallSession } from './person-call-session';
import {
  call,
  harness,
  REQUEST,
  session,
  withSessionTimers,
} from './person-call-session.test-support';

withSessionTimers();

describe('PersonCallSession keeps the screen awake', () => {
  it.each<[string, (s: PersonCallSession) => Promise<void> | void, boolean]>([
    [
      'while a call rings for the viewer',
      (s) => {
        s.takeIncoming(call());
      },
      true,
    ],
    [
      'not once the viewer declined',
      async (s) => {
        s.takeIncoming(call());
        await s.decline();
      },
      false,
    ],
    [
      'while an accepted call runs',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
      },
      true,
    ],
    [
      'not after a hang-up of a running call',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
        await s.hangUp();
      },
      false,
    ],
    [
      'not for the caller while the callee is rung',
      async (s) => {
        s.takeRequest(REQUEST, false);
        await vi.waitFor(() => {
          expect(s.state.phase).toBe('outgoing');
        });
      },
      false,
    ],
    [
      'not after the view went away while ringing',
      (s) => {
        s.takeIncoming(call());
        s.dispose();
      },
      false,
    ],
  ])('%s', async (_, steps, awake) => {
    const h = harness();
    const s = session(h);
    await steps(s);
    expect(h.awake.at(-1) ?? false).toBe(awake);
  });
});

describe('PersonCallSession in its window', () => {
  it('rings with the native ringtone and stops it again when the ringing ends', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    expect(h.ringtone).toEqual([true]);
    await vi.advanceTimersByTimeAsync(0);
    // Native window mode plays no synthesised tone while the native one works.
    expect(h.tones).not.toContain('start:incoming');
    await s.decline();
    expect(h.ringtone).toEqual([true, false]);
  });

  it('a ringtone start answered after the ringing ended is followed by another stop', async () => {
    const h = harness({ window: true });
    let started: () => void = () => undefined;
    h.ports.setIncomingRingtone = (playing) => {
      h.ringtone.push(playing);
      return playing ? new Promise((resolve) => (started = resolve)) : Promise.resolve();
    };
    const s = session(h);
    s.takeIncoming(call());
    await s.decline();
    started();
    await vi.waitFor(() => {
      expect(h.ringtone).toEqual([true, false, false]);
    });
  });

  it('falls back to the synthesised tone when the native ringtone fails', async () => {
    const h = harness({ window: true });
    h.ports.setIncomingRingtone = (playing) =>
      playing ? Promise.reject(new Error('no sound')) : Promise.resolve();
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.tones).toContain('start:incoming');
    });
  });

  it.each<[string, CallKind, string[]]>([
    ['a video call stays fullscreen without on-top', 'VIDEO', ['top:false']],
    ['an audio call returns to the window', 'AUDIO', ['top:false', 'fullscreen:false']],
  ])('ringing presents the window; accepting %s', async (_, kind, after) => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call({ kind }));
    await vi.waitFor(() => {
      expect(h.windowSteps).toContain('attention');
    });
    // In this order; the incoming step's own show and unminimize may come in between.
    const ringing = ['top:true', 'fullscreen:true', 'show', 'unminimize', 'focus', 'attention'];
    let at = 0;
    for (const name of h.windowSteps) if (name === ringing[at]) at += 1;
    expect(at).toBe(ringing.length);
    h.windowSteps.length = 0;
    await s.accept();
    await vi.waitFor(() => {
      expect(h.windowSteps).toEqual(after);
    });
  });

  it('follows the fullscreen state the window manager sets, from the resize events', async () => {
    const h = harness({ window: true });
    const s = session(h);
    const stopFollowing = s.followFullscreen();
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(true);
    });
    h.windowFullscreen = false;
    for (const listener of h.resized) listener();
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(false);
    });
    h.windowFullscreen = true;
    for (const listener of h.resized) listener();
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(true);
    });
    stopFollowing();
    expect(h.resized.size).toBe(0);
  });

  it('Escape leaves fullscreen while the call keeps ringing', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.windowSteps).toContain('attention');
    });
    h.windowSteps.length = 0;
    await s.leaveFullscreen();
    expect(h.windowSteps).toEqual(['top:false', 'fullscreen:false']);
    expect(s.state.phase).toBe('incoming');
  });

  it.each<[string, (s: PersonCallSession) => Promise<void> | void, boolean, CallActionWord | null]>(
    [
      ['idle', () => undefined, false, null],
      [
        'ringing',
        (s) => {
          s.takeIncoming(call());
        },
        true,
        'decline',
      ],
      [
        'in a call',
        async (s) => {
          s.takeIncoming(call());
          await s.accept();
        },
        true,
        'hangup',
      ],
      [
        'failed',
        async (s) => {
          s.takeIncoming(call());
          await s.accept();
          s.onEnded(call({ status: 'ENDED', endReason: 'FAILED' }));
        },
        false,
        null,
      ],
    ],
  )('a close request while %s is held: %s', async (_, arrange, held, action) => {
    const h = harness({ window: true });
    const s = session(h);
    await arrange(s);
    h.actions.length = 0;
    expect(s.handleCloseRequest()).toBe(held);
    expect(h.actions.map(([, word]) => word)).toEqual(action === null ? [] : [action]);
    if (held) {
      // Finished once the request settled; a second request is not held.
      await vi.waitFor(() => {
        expect(h.finished).toBe(1);
      });
      expect(s.handleCloseRequest()).toBe(false);
    }
  });

  it('a held close waits at most 1.8 s for a request that never answers', async () => {
    const h = harness({ window: true });
    h.ports.sendCallAction = () => new Promise(() => undefined);
    const s = session(h);
    s.takeIncoming(call());
    expect(s.handleCloseRequest()).toBe(true);
    await vi.advanceTimersByTimeAsync(1_799);
    expect(h.finished).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.finished).toBe(1);
  });
});
