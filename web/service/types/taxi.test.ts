// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DriverOfflineResultSchema } from './taxi';

describe('DriverOfflineResult', () => {
  it.each([
    [{ driverId: 'd1', isOnline: false, isAvailable: false }, true],
    [{ driverId: 'd1', isOnline: true, isAvailable: false }, false],
    [{ driverId: 'd1', isOnline: false, isAvailable: true }, false],
  ])('%j is valid: %s', (value, valid) => {
    expect(DriverOfflineResultSchema.safeParse(value).success).toBe(valid);
  });
});
