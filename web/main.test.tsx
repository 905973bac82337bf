import { act, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

describe('entry script', () => {
  beforeEach(() => {
    vi.resetModules();
  });

  afterEach(() => {
    document.body.replaceChildren();
  });

  it('renders the app into #root', async () => {
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);

    await act(() => import('./main'));

    expect(screen.getByRole('heading', { name: 'Tavlo' })).toBeInTheDocument();
    expect(root).not.toBeEmptyDOMElement();
  });

  it('fails loudly when the page has no #root', async () => {
    await expect(import('./main')).rejects.toThrow('#root');
  });
});
