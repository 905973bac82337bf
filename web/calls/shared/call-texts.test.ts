// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Call } from '../../service/types';
import {
  callEndText,
  callHistoryStatusText,
  callPhaseText,
  formatCallElapsed,
  isMissedCall,
  type CallPhaseTextInput,
  type CallTextSubject,
} from './call-texts';

const phase = (change: Partial<CallPhaseTextInput>): CallPhaseTextInput => ({
  phase: 'idle',
  kind: 'AUDIO',
  elapsedSeconds: 0,
  failure: null,
  remoteMicrophoneEnabled: true,
  serverRinging: false,
  ...change,
});

const call = (
  role: Call['viewer']['role'],
  endReason: Call['endReason'],
  status: Call['status'] = 'ENDED',
): CallTextSubject => ({ status, endReason, viewer: { role } });

describe('callPhaseText', () => {
  it.each([
    [phase({ phase: 'preparing' }), 'Qurilmalar tayyorlanmoqda…'],
    [phase({ phase: 'incoming', kind: 'VIDEO' }), "Kiruvchi video qo'ng'iroq"],
    [phase({ phase: 'incoming', kind: 'AUDIO' }), "Kiruvchi audio qo'ng'iroq"],
    [phase({ phase: 'outgoing', serverRinging: true }), 'Jiringlamoqda…'],
    [phase({ phase: 'outgoing', serverRinging: false }), 'Chaqiruv yuborildi…'],
    [phase({ phase: 'connecting' }), 'Xavfsiz ulanmoqda…'],
    [phase({ phase: 'reconnecting' }), 'Aloqa tiklanmoqda…'],
    [phase({ phase: 'active', elapsedSeconds: 62 }), '01:02'],
    [
      phase({ phase: 'active', elapsedSeconds: 3725, remoteMicrophoneEnabled: false }),
      "01:02:05 · Suhbatdosh mikrofoni o'chiq",
    ],
    [phase({ phase: 'ended', failure: 'ignored' }), "Qo'ng'iroq yakunlandi"],
    [phase({ phase: 'error', failure: 'Mikrofon topilmadi' }), 'Mikrofon topilmadi'],
    [phase({ phase: 'error' }), "Qo'ng'iroqni boshlab bo'lmadi"],
    [phase({ phase: 'idle' }), "Qo'ng'iroqni boshlab bo'lmadi"],
  ])('%j reads %s', (input, text) => {
    expect(callPhaseText(input)).toBe(text);
  });
});

describe('callEndText and callHistoryStatusText', () => {
  it.each([
    // role, end reason, status, end text, history text
    ['CALLER', 'COMPLETED', 'ENDED', "Qo'ng'iroq yakunlandi", "Qo'ng'iroq yakunlandi"],
    ['CALLER', 'DECLINED', 'ENDED', "Qo'ng'iroq rad etildi", "Qo'ng'iroq rad etildi"],
    ['CALLEE', 'DECLINED', 'ENDED', "Qo'ng'iroqni rad etdingiz", "Qo'ng'iroqni rad etdingiz"],
    [
      'CALLER',
      'CANCELLED',
      'ENDED',
      "Qo'ng'iroqni bekor qildingiz",
      "Qo'ng'iroqni bekor qildingiz",
    ],
    ['CALLEE', 'CANCELLED', 'ENDED', "Javobsiz qo'ng'iroq", "Javobsiz qo'ng'iroq"],
    ['CALLER', 'MISSED', 'ENDED', 'Javob berilmadi', 'Javob berilmadi'],
    ['CALLEE', 'MISSED', 'ENDED', "Javobsiz qo'ng'iroq", "Javobsiz qo'ng'iroq"],
    ['CALLEE', 'BUSY', 'ENDED', 'Suhbatdosh band', 'Suhbatdosh band'],
    [
      'CALLER',
      'UNREACHABLE',
      'ENDED',
      "Suhbatdoshga bog'lanib bo'lmadi",
      "Suhbatdoshga bog'lanib bo'lmadi",
    ],
    [
      'CALLER',
      'NOT_ALLOWED',
      'ENDED',
      "Bu foydalanuvchiga qo'ng'iroq qilib bo'lmaydi",
      "Bu foydalanuvchiga qo'ng'iroq qilib bo'lmaydi",
    ],
    ['CALLEE', 'FAILED', 'ENDED', 'Aloqa uzildi', 'Aloqa uzildi'],
    ['CALLER', null, 'ACTIVE', "Qo'ng'iroq davom etmoqda", 'Davom etmoqda'],
    ['CALLER', null, 'RINGING', "Qo'ng'iroq yakunlandi", 'Chaqirilmoqda'],
    ['CALLEE', null, 'RINGING', "Qo'ng'iroq yakunlandi", 'Kiruvchi'],
    ['CALLEE', null, 'ENDED', "Qo'ng'iroq yakunlandi", "Qo'ng'iroq yakunlandi"],
  ] as const)('%s, %s, %s: %s / %s', (role, reason, status, endText, historyText) => {
    const subject = call(role, reason, status);
    expect(callEndText(subject)).toBe(endText);
    expect(callHistoryStatusText(subject)).toBe(historyText);
  });
});

describe('isMissedCall', () => {
  it.each([
    ['CALLEE', 'MISSED', true],
    ['CALLEE', 'CANCELLED', true],
    ['CALLEE', 'UNREACHABLE', true],
    ['CALLEE', 'DECLINED', false],
    ['CALLEE', 'COMPLETED', false],
    ['CALLEE', null, false],
    ['CALLER', 'MISSED', false],
    ['CALLER', 'CANCELLED', false],
    ['CALLER', 'UNREACHABLE', false],
  ] as const)('a %s call ended %s is missed: %s', (role, reason, missed) => {
    expect(isMissedCall(call(role, reason))).toBe(missed);
  });
});

describe('formatCallElapsed', () => {
  it.each([
    [0, '00:00'],
    [59, '00:59'],
    [62, '01:02'],
    [3599, '59:59'],
    [3600, '01:00:00'],
    [3725, '01:02:05'],
    [36_000 + 61, '10:01:01'],
  ])('%i seconds read %s', (seconds, text) => {
    expect(formatCallElapsed(seconds)).toBe(text);
  });
});
