// A screen whose controls swap as it changes keeps the keyboard's focus on a control it still has.
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { MAIN_CONTROL_ATTRIBUTE, useKeptFocus } from './use-kept-focus';

afterEach(cleanup);

interface StageProps {
  readonly step: 'ringing' | 'busy' | 'talking' | 'ended';
  readonly takeOnMount?: boolean;
}

const MAIN = { [MAIN_CONTROL_ATTRIBUTE]: '' };

/** A call-like screen: each step swaps, disables or removes its main control. */
function Stage({ step, takeOnMount = false }: StageProps) {
  const ref = useRef<HTMLDivElement>(null);
  useKeptFocus(ref, { takeOnMount });
  return (
    <div ref={ref} role="dialog" aria-label="Sahna" tabIndex={-1}>
      <button type="button">To'liq ekran</button>
      {step === 'ringing' && (
        <button type="button" {...MAIN}>
          Javob
        </button>
      )}
      {(step === 'busy' || step === 'talking') && (
        <button type="button" disabled={step === 'busy'} {...MAIN}>
          Yakunlash
        </button>
      )}
    </div>
  );
}

function Page({ stage }: { stage: StageProps | null }) {
  return (
    <>
      <input aria-label="Xabar" />
      {stage !== null && <Stage {...stage} />}
    </>
  );
}

const active = () => document.activeElement;

describe('useKeptFocus', () => {
  it.each([
    { name: 'nothing focused: the main control takes it', typing: false, take: false },
    { name: 'someone typing keeps the focus', typing: true, take: false },
    { name: 'a screen the user opened takes it from the typing', typing: true, take: true },
  ])('on appearing, $name', ({ typing, take }) => {
    const { rerender } = render(<Page stage={null} />);
    const input = screen.getByRole('textbox', { name: 'Xabar' });
    if (typing) input.focus();
    rerender(<Page stage={{ step: 'ringing', takeOnMount: take }} />);
    const expected = typing && !take ? input : screen.getByRole('button', { name: 'Javob' });
    expect(active()).toBe(expected);
  });

  it('a removed control gives the focus to the new main control, not the body', async () => {
    const { rerender } = render(<Page stage={{ step: 'ringing' }} />);
    expect(active()).toBe(screen.getByRole('button', { name: 'Javob' }));
    rerender(<Page stage={{ step: 'talking' }} />);
    await waitFor(() => {
      expect(active()).toBe(screen.getByRole('button', { name: 'Yakunlash' }));
    });
  });

  it('a disabled control hands the focus to the screen, which returns it once enabled', async () => {
    const { rerender } = render(<Page stage={{ step: 'talking' }} />);
    const end = screen.getByRole('button', { name: 'Yakunlash' });
    expect(active()).toBe(end);
    rerender(<Page stage={{ step: 'busy' }} />);
    const stage = screen.getByRole('dialog', { name: 'Sahna' });
    await waitFor(() => {
      expect(active()).toBe(stage);
    });
    rerender(<Page stage={{ step: 'talking' }} />);
    await waitFor(() => {
      expect(active()).toBe(end);
    });
  });

  it('with no main control left the screen holds the focus', async () => {
    const { rerender } = render(<Page stage={{ step: 'talking' }} />);
    rerender(<Page stage={{ step: 'ended' }} />);
    const stage = screen.getByRole('dialog', { name: 'Sahna' });
    await waitFor(() => {
      expect(active()).toBe(stage);
    });
  });

  it('leaves alone a focus the user moved out of the screen', async () => {
    const { rerender } = render(<Page stage={{ step: 'ringing' }} />);
    const input = screen.getByRole('textbox', { name: 'Xabar' });
    act(() => {
      input.focus();
    });
    rerender(<Page stage={{ step: 'talking' }} />);
    // The observer's report has run once the screen has its new control.
    await waitFor(() => {
      expect(screen.getByRole('button', { name: 'Yakunlash' })).toBeInTheDocument();
    });
    await Promise.resolve();
    expect(active()).toBe(input);
  });
});
