import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { reloadWindow } from '../startup/reload-window';
import { AppErrorBoundary } from './app-error-boundary';

vi.mock('../startup/reload-window', () => ({ reloadWindow: vi.fn() }));

function Faulty(): never {
  throw new Error('a page broke while rendering');
}

function BreaksOnClick() {
  const [broken, setBroken] = useState(false);
  return broken ? (
    <Faulty />
  ) : (
    <button
      type="button"
      onClick={() => {
        setBroken(true);
      }}
    >
      break
    </button>
  );
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('app error boundary', () => {
  it('replaces the window with the restart screen when a screen throws while rendering', async () => {
    // React reports the caught error on the console; the boundary itself records nothing.
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <AppErrorBoundary>
        <p>before</p>
        <BreaksOnClick />
      </AppErrorBoundary>,
    );

    await userEvent.click(screen.getByRole('button', { name: 'break' }));

    expect(screen.queryByText('before')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Tavlo tiklanishi kerak' })).toBeInTheDocument();
    expect(
      screen.getByText("Kutilmagan ko'rinish xatosi yuz berdi. Sessiyangiz xavfsiz saqlangan."),
    ).toBeInTheDocument();
    expect(screen.getByRole('main')).toHaveClass('offline-screen');

    await userEvent.click(screen.getByRole('button', { name: 'Qayta yuklash' }));
    expect(reloadWindow).toHaveBeenCalledTimes(1);
  });

  it('shows its children while nothing throws', () => {
    render(
      <AppErrorBoundary>
        <p>page</p>
      </AppErrorBoundary>,
    );
    expect(screen.getByText('page')).toBeInTheDocument();
  });
});
