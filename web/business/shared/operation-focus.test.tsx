import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useOperationFocus, type OperationFinisher } from './operation-focus';

let finish: OperationFinisher = () => undefined;

/** A card whose save button is disabled while its operation runs, and a second card. */
function Region() {
  const { regionRef, begin } = useOperationFocus();
  const [pending, setPending] = useState(false);
  return (
    <section ref={regionRef} tabIndex={-1} aria-label="Hudud">
      <div data-operation-id="card" tabIndex={-1} aria-label="Karta">
        <button type="button" data-operation-action="edit">
          Tahrirlash
        </button>
        <button
          type="button"
          data-operation-action="save"
          disabled={pending}
          onClick={() => {
            const done = begin('card');
            setPending(true);
            finish = () => {
              setPending(false);
              done();
            };
          }}
        >
          Saqlash
        </button>
      </div>
      <button type="button">Boshqa</button>
    </section>
  );
}

afterEach(cleanup);

describe('useOperationFocus', () => {
  it('holds focus on the card while the pressed control is disabled, then returns to it', async () => {
    const user = userEvent.setup();
    render(<Region />);
    await user.click(screen.getByRole('button', { name: 'Saqlash' }));
    expect(document.activeElement).toBe(screen.getByLabelText('Karta'));
    act(() => {
      finish();
    });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Saqlash' }));
  });

  it('leaves focus where the user moved it meanwhile', async () => {
    const user = userEvent.setup();
    render(<Region />);
    await user.click(screen.getByRole('button', { name: 'Saqlash' }));
    const elsewhere = screen.getByRole('button', { name: 'Boshqa' });
    await user.click(elsewhere);
    act(() => {
      finish();
    });
    expect(document.activeElement).toBe(elsewhere);
  });

  it('does nothing when focus was not inside the operation', () => {
    render(<Region />);
    act(() => {
      screen.getByRole('button', { name: 'Saqlash' }).click();
    });
    expect(document.activeElement).toBe(document.body);
    act(() => {
      finish();
    });
    expect(document.activeElement).toBe(document.body);
  });
});
