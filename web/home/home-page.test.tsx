import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeService, pending } from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import HomePage from './home-page';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the home page', () => {
  it("shows the new day's date once the clock passes midnight", () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 23, 59, 30) });
    installFakeService(() => pending());
    render(
      <QueryClientProvider client={createQueryClient()}>
        <HomePage />
      </QueryClientProvider>,
    );
    const date = () => {
      const note = document.querySelector('.page-header-note');
      return [note?.getAttribute('dateTime'), note?.textContent.split(' ')[0]];
    };
    expect(date()).toEqual(['2026-12-15', '15']);
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(date()).toEqual(['2026-12-16', '16']);
  });
});
