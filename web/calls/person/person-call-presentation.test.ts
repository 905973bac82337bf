// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { CallKind } from '../../service/types';
import type { CallPhase } from '../shared/call-texts';
import { nextPresentationMode, type PresentationMode } from './person-call-presentation';

describe('nextPresentationMode', () => {
  it.each<[PresentationMode, CallPhase, CallKind, PresentationMode]>([
    ['windowed', 'incoming', 'AUDIO', 'ringing'],
    ['ringing', 'connecting', 'VIDEO', 'immersive'],
    ['ringing', 'connecting', 'AUDIO', 'windowed'],
    ['ringing', 'ended', 'AUDIO', 'immersive'],
    ['windowed', 'active', 'VIDEO', 'windowed'],
    ['immersive', 'ended', 'VIDEO', 'immersive'],
  ])('from %s, phase %s of a %s call gives %s', (mode, phase, kind, expected) => {
    expect(nextPresentationMode(mode, phase, kind)).toBe(expected);
  });
});
