// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  commitTimeDraft,
  deleteConfirmed,
  failedPreferenceValues,
  isDesktopSession,
  isTimeOfDay,
  notificationStatus,
  privacyStatus,
  shownPreferences,
  type NotificationStatusFacts,
  type PrivacyStatusFacts,
} from './settings-status';

describe('the delete confirmation', () => {
  it.each([
    ["O'CHIRISH", true],
    ["o'chirish", false],
    ["O'chirish", false],
    ["O'CHIRISH ", false],
    [" O'CHIRISH", false],
    ['O‘CHIRISH', false],
    ['O’CHIRISH', false],
    ['OCHIRISH', false],
    ['', false],
  ])('%j confirms: %s', (typed, confirmed) => {
    expect(deleteConfirmed(typed)).toBe(confirmed);
  });
});

const calm: PrivacyStatusFacts = {
  running: false,
  choiceFailed: false,
  audienceFailed: false,
  unblockFailed: false,
  loading: false,
  choiceSaved: false,
};

describe("the privacy page's status line", () => {
  // Each row holds its rule and every later one, so only the order decides.
  it.each([
    [{ running: true, choiceFailed: true, audienceFailed: true, unblockFailed: true }, 'saving'],
    [
      { choiceFailed: true, audienceFailed: true, unblockFailed: true, loading: true },
      'choice-failed',
    ],
    [
      { audienceFailed: true, unblockFailed: true, loading: true, choiceSaved: true },
      'audience-failed',
    ],
    [{ unblockFailed: true, loading: true, choiceSaved: true }, 'unblock-failed'],
    [{ loading: true, choiceSaved: true }, 'loading'],
    [{ choiceSaved: true }, 'saved'],
    [{}, 'idle'],
  ] as const)('%j reads %s', (facts, status) => {
    expect(privacyStatus({ ...calm, ...facts })).toBe(status);
  });
});

const quiet: NotificationStatusFacts = {
  silentHoursOn: false,
  timeInvalid: false,
  running: false,
  failed: false,
  draftUnsaved: false,
  saved: false,
};

describe("the notifications' status line", () => {
  it.each([
    [{ silentHoursOn: true, timeInvalid: true, running: true, failed: true }, 'time-invalid'],
    // An invalid time with quiet hours off is not reported.
    [{ timeInvalid: true }, 'idle'],
    [{ silentHoursOn: true, running: true, failed: true, draftUnsaved: true }, 'saving'],
    [{ silentHoursOn: true, failed: true, draftUnsaved: true, saved: true }, 'failed'],
    [{ silentHoursOn: true, draftUnsaved: true, saved: true }, 'time-unsaved'],
    [{ draftUnsaved: true, saved: true }, 'saved'],
    [{}, 'idle'],
  ] as const)('%j reads %s', (facts, status) => {
    expect(notificationStatus({ ...quiet, ...facts })).toBe(status);
  });
});

describe('time drafts', () => {
  it.each([
    ['00:00', true],
    ['23:59', true],
    ['07:30', true],
    ['24:00', false],
    ['12:60', false],
    ['7:30', false],
    ['07:3', false],
    ['', false],
    [' 07:30', false],
    ['07.30', false],
  ])('%j is a time of day: %s', (text, valid) => {
    expect(isTimeOfDay(text)).toBe(valid);
  });

  it.each([
    ['no draft', undefined, { kind: 'nothing' }],
    ['an incomplete time (an empty value)', '', { kind: 'invalid' }],
    ['an out-of-range hour', '25:00', { kind: 'invalid' }],
    ['the shown value again', '22:00', { kind: 'unchanged' }],
    ['a new valid time', '23:15', { kind: 'send', value: '23:15' }],
  ] as const)('leaving with %s', (_name, value, outcome) => {
    const draft = value === undefined ? undefined : { value, revision: 1 };
    expect(commitTimeDraft(draft, '22:00')).toEqual(outcome);
  });
});

describe('notification preferences', () => {
  const loaded = {
    pushEnabled: true,
    silentHoursEnabled: false,
    silentHoursStart: '22:00',
    silentHoursEnd: '07:00',
    message: true,
    story_reaction: true,
  };

  it('overlays running patches in order, then local values', () => {
    expect(
      shownPreferences(loaded, [{ message: false }, { message: true, follow: false }], {
        follow: true,
      }),
    ).toEqual({ ...loaded, message: true, follow: true });
  });

  it('keeps as failed only the fields whose latest change failed', () => {
    expect(
      failedPreferenceValues([
        { patch: { message: false }, failed: true },
        { patch: { mention: false, follow: false }, failed: true },
        { patch: { mention: true }, failed: false },
      ]),
    ).toEqual({ message: false, follow: false });
  });
});

describe('device marks', () => {
  it.each([
    [{ surface: 'DESKTOP', deviceId: null }, true],
    [{ surface: 'MOBILE', deviceId: 'desktop_linux_5b7d10' }, true],
    [{ surface: 'MOBILE', deviceId: 'android_9c41e2' }, false],
    [{ surface: 'MOBILE', deviceId: null }, false],
  ])('%j is a desktop: %s', (session, desktop) => {
    expect(isDesktopSession(session)).toBe(desktop);
  });
});
