import { FluentProvider } from '@fluentui/react-components';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LIGHT_THEME } from '../app/root/themes';
import { BrandMark } from './brand-mark';
import { Button } from './button';
import { IconButton, loadIconButtonTooltip, TOOLTIP_SHOW_DELAY_MS } from './icon-button';

afterEach(cleanup);

const WAIT = { timeout: 5_000 } as const;

describe('Button', () => {
  it('is a plain button of its variant that never submits by accident', () => {
    render(
      <form>
        <Button variant="danger" className="wide">
          O'chirish
        </Button>
        <Button type="submit">Saqlash</Button>
      </form>,
    );
    const danger = screen.getByRole('button', { name: "O'chirish" });
    expect(danger).toHaveAttribute('type', 'button');
    expect(danger).toHaveClass('button button-danger wide', { exact: true });
    expect(screen.getByRole('button', { name: 'Saqlash' })).toHaveClass('button', 'button-primary');
    expect(screen.getByRole('button', { name: 'Saqlash' })).toHaveAttribute('type', 'submit');
  });

  it('lends its look to the one child element with asChild', () => {
    render(
      <Button asChild variant="secondary" className="wide">
        <a href="https://tavlo.uz" className="own">
          Sayt
        </a>
      </Button>,
    );
    const link = screen.getByRole('link', { name: 'Sayt' });
    expect(link).toHaveClass('button', 'button-secondary', 'wide', 'own');
    expect(link).not.toHaveAttribute('type');
    expect(screen.queryByRole('button')).not.toBeInTheDocument();
  });
});

describe('IconButton', () => {
  it('is named by its label and sized', () => {
    render(
      <IconButton label="Qidirish" size="sm">
        <svg aria-hidden="true" />
      </IconButton>,
    );
    const button = screen.getByRole('button', { name: 'Qidirish' });
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveClass('icon-button', 'icon-button-sm');
    expect(button).not.toHaveAccessibleDescription();
  });

  it('keeps the label as its name and its tooltip text as the description', () => {
    render(
      <IconButton label="Qidiruvni yopish" tooltip="Yopish (Esc)">
        <svg aria-hidden="true" />
      </IconButton>,
    );
    const button = screen.getByRole('button', { name: 'Qidiruvni yopish' });
    expect(button).toHaveAccessibleDescription('Yopish (Esc)');
    // Nothing floats until the button is pointed at or focused.
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
  });

  it.each([
    { how: 'pointed at', shown: 'Qidirish', tooltip: undefined },
    { how: 'focused from the keyboard', shown: 'Yopish (Esc)', tooltip: 'Yopish (Esc)' },
  ])('shows its tooltip when $how, beside the same button', async ({ how, shown, tooltip }) => {
    const user = userEvent.setup();
    const onPointerEnter = vi.fn();
    const onFocus = vi.fn();
    render(
      <FluentProvider theme={LIGHT_THEME}>
        <button type="button">Oldingi</button>
        <IconButton
          label="Qidirish"
          tooltip={tooltip}
          onPointerEnter={onPointerEnter}
          onFocus={onFocus}
        >
          <svg aria-hidden="true" />
        </IconButton>
      </FluentProvider>,
    );
    const button = screen.getByRole('button', { name: 'Qidirish' });
    if (how === 'pointed at') {
      await user.hover(button);
      expect(onPointerEnter).toHaveBeenCalledOnce();
    } else {
      await user.click(screen.getByRole('button', { name: 'Oldingi' }));
      await user.tab();
      expect(onFocus).toHaveBeenCalledOnce();
    }
    expect(await screen.findByRole('tooltip', {}, WAIT)).toHaveTextContent(shown);
    expect(screen.getByRole('button', { name: 'Qidirish' })).toBe(button);
    if (how !== 'pointed at') expect(button).toHaveFocus();
  });

  it('regression: mounting the tooltip does not replace the focused button', async () => {
    const user = userEvent.setup();
    render(
      <FluentProvider theme={LIGHT_THEME}>
        <IconButton label="Qidirish">
          <svg aria-hidden="true" />
        </IconButton>
      </FluentProvider>,
    );
    const button = screen.getByRole('button', { name: 'Qidirish' });
    await user.tab();
    expect(button).toHaveFocus();
    await user.hover(button);
    await screen.findByRole('tooltip', {}, WAIT);
    expect(button.isConnected).toBe(true);
    expect(button).toHaveFocus();
    // Escape closes the tooltip and leaves the focus where it was.
    await user.keyboard('{Escape}');
    await waitFor(() => {
      expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    }, WAIT);
    expect(button).toHaveFocus();
  });

  it('regression: focus a program puts back shows no tooltip until the person tabs', async () => {
    // Fetched at the first hover or focus; here before the clock stops.
    await loadIconButtonTooltip();
    vi.useFakeTimers();
    try {
      render(
        <FluentProvider theme={LIGHT_THEME}>
          <IconButton label="Qidirish">
            <svg aria-hidden="true" />
          </IconButton>
        </FluentProvider>,
      );
      const button = screen.getByRole('button', { name: 'Qidirish' });
      const focusAndWait = () => {
        act(() => {
          button.blur();
          button.focus();
        });
        act(() => {
          vi.advanceTimersByTime(TOOLTIP_SHOW_DELAY_MS * 2);
        });
      };
      // As a dialog closed by a pointer or by Escape gives the focus back: the next Escape must
      // reach the page, not a tooltip.
      fireEvent.pointerDown(document.body);
      fireEvent.keyDown(document.body, { key: 'Escape' });
      focusAndWait();
      expect(screen.queryByRole('tooltip')).toBeNull();
      fireEvent.keyDown(document.body, { key: 'Tab' });
      focusAndWait();
      expect(screen.getByRole('tooltip')).toHaveTextContent('Qidirish');
    } finally {
      vi.useRealTimers();
    }
  });

  it('hides its tooltip when the pointer leaves or the focus moves on', async () => {
    const user = userEvent.setup();
    render(
      <FluentProvider theme={LIGHT_THEME}>
        <IconButton label="Qidirish">
          <svg aria-hidden="true" />
        </IconButton>
        <button type="button">Keyingi</button>
      </FluentProvider>,
    );
    const button = screen.getByRole('button', { name: 'Qidirish' });
    await user.hover(button);
    await screen.findByRole('tooltip', {}, WAIT);
    await user.unhover(button);
    await waitFor(() => {
      expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    }, WAIT);

    await user.tab();
    await screen.findByRole('tooltip', {}, WAIT);
    await user.tab();
    await waitFor(() => {
      expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    }, WAIT);
  });

  it.each([
    { expanded: true, shown: false },
    { expanded: false, shown: true },
  ])('with its popup expanded $expanded shows a tooltip: $shown', async ({ expanded, shown }) => {
    await loadIconButtonTooltip();
    vi.useFakeTimers();
    try {
      render(
        <FluentProvider theme={LIGHT_THEME}>
          <IconButton label="Amallar" aria-haspopup="menu" aria-expanded={expanded}>
            <svg aria-hidden="true" />
          </IconButton>
        </FluentProvider>,
      );
      fireEvent.pointerEnter(screen.getByRole('button', { name: 'Amallar' }));
      act(() => {
        vi.advanceTimersByTime(TOOLTIP_SHOW_DELAY_MS * 2);
      });
      expect(screen.queryAllByRole('tooltip')).toHaveLength(shown ? 1 : 0);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('BrandMark', () => {
  it('is an image only when it has a label, and is never focusable', () => {
    const { container } = render(
      <>
        <BrandMark label="Tavlo" size={48} animated />
        <BrandMark className="title-brand" />
      </>,
    );
    const named = screen.getByRole('img', { name: 'Tavlo' });
    expect(named).toHaveAttribute('width', '48');
    expect(named).toHaveAttribute('data-animated');
    const decorative = container.querySelector('.title-brand');
    expect(decorative).toHaveAttribute('aria-hidden', 'true');
    expect(decorative).toHaveClass('tavlo-mark');
    expect(decorative).not.toHaveAttribute('data-animated');
    expect(decorative).toHaveAttribute('width', '24');
    expect(container.querySelectorAll('[focusable="false"]')).toHaveLength(2);
  });
});
