import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Whether a toast was asked for is kept per loaded page; each test loads the modules afresh.
beforeEach(() => {
  vi.resetModules();
});

afterEach(cleanup);

async function freshModules() {
  const [{ ToastArea }, { loadToast }, { sessionStore }] = await Promise.all([
    import('./toast-area'),
    import('../../kit/toasts'),
    import('../../service/session-store'),
  ]);
  return { ToastArea, loadToast, sessionStore };
}

const toastArea = () => document.querySelector('section[aria-label^="Notifications"]');

describe('ToastArea', () => {
  it('is not there on a fresh first screen, and shows a toast asked for there', async () => {
    const { ToastArea, loadToast, sessionStore } = await freshModules();
    act(() => {
      sessionStore.getState().setSignedOut();
    });
    render(<ToastArea />);
    expect(toastArea()).toBeNull();

    const toast = await act(() => loadToast());
    act(() => {
      toast.error("Oyna boshqaruvini bajarib bo'lmadi");
    });

    expect(await screen.findByText("Oyna boshqaruvini bajarib bo'lmadi")).toBeInTheDocument();
  });

  it.each(['offline', 'vault-unavailable', 'signed-in'] as const)(
    'is there on the %s screen and stays on the way back to pairing',
    async (status) => {
      const { ToastArea, sessionStore } = await freshModules();
      sessionStore.setState({ status });
      render(<ToastArea />);
      await waitFor(() => {
        expect(toastArea()).not.toBeNull();
      });

      act(() => {
        sessionStore.getState().setSignedOut();
      });
      const { toast } = await import('sonner');
      act(() => {
        toast.warning('Bu qurilmadan chiqildi.');
      });

      expect(await screen.findByText('Bu qurilmadan chiqildi.')).toBeInTheDocument();
    },
  );
});
