import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BrandMark } from './brand-mark';
import { Button } from './button';
import { IconButton } from './icon-button';

afterEach(cleanup);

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
