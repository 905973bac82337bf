// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  clampedAspectRatio,
  formatMediaTime,
  nextPlaybackRate,
  positionText,
  videoAspectRatio,
} from './media-geometry';

describe('formatMediaTime', () => {
  it.each([
    [0, '0:00'],
    [null, '0:00'],
    [undefined, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
    [-3, '0:00'],
    [5, '0:05'],
    [59, '0:59'],
    [60, '1:00'],
    [61.9, '1:01'],
    [600, '10:00'],
    [3725, '62:05'],
  ])('%s seconds read %s', (seconds, text) => {
    expect(formatMediaTime(seconds)).toBe(text);
  });
});

describe('aspect ratios', () => {
  it.each([
    [1600, 900, 1600 / 900],
    [1000, 1000, 1],
    [4000, 1000, 1.9],
    [300, 1000, 0.75],
    [null, 900, null],
    [1600, null, null],
    [0, 900, null],
    [-16, 9, null],
  ])('%s × %s is shown at %s', (width, height, ratio) => {
    expect(clampedAspectRatio(width, height)).toBe(ratio);
  });

  it('gives a video without both dimensions 16:9', () => {
    expect(videoAspectRatio(null, 720)).toBe(16 / 9);
    expect(videoAspectRatio(720, 1280)).toBe(0.75);
  });
});

it('cycles the speeds 1, 1.5, 2 and back', () => {
  expect([nextPlaybackRate(1), nextPlaybackRate(1.5), nextPlaybackRate(2)]).toEqual([1.5, 2, 1]);
});

it('reads the position with an unknown total as --:--', () => {
  expect(positionText(5, null)).toBe('0:05 / --:--');
  expect(positionText(65, 130)).toBe('1:05 / 2:10');
});
