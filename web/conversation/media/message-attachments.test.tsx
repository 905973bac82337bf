import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { documentLinkTarget, MessageAttachments } from './message-attachments';
import { asset } from './media.test-support';

beforeEach(() => {
  installDialogSupport();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const five = ['p1', 'p2', 'p3', 'p4', 'p5'].map((id) => asset({ id }));

function tiles() {
  return within(screen.getByRole('group', { name: /ta rasm$/ })).getAllByRole('button');
}

describe('MessageAttachments', () => {
  it('draws nothing without attachments', () => {
    const { container } = render(<MessageAttachments attachments={[]} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('puts every picture in one grid first, then the other files in order', () => {
    const { container } = render(
      <MessageAttachments
        attachments={[
          asset({
            id: 'doc',
            kind: 'FILE',
            mimeType: 'application/pdf',
            url: 'https://x.example/a.pdf',
          }),
          asset({ id: 'p1' }),
          asset({ id: 'wait', kind: 'VIDEO', url: null }),
          asset({ id: 'p2' }),
        ]}
      />,
    );
    const parts = [...(container.querySelector('.message-attachments')?.children ?? [])];
    expect(parts.map((part) => part.className)).toEqual([
      'message-image-grid message-image-grid-2',
      'document-attachment',
      'unavailable-media',
    ]);
    expect(parts[2]).toHaveTextContent('Media tayyorlanmoqda');
  });

  it.each([
    ['https://storage.tavlo.uz/a.pdf', 'https://storage.tavlo.uz/a.pdf'],
    ['http://files.example/a.pdf', 'http://files.example/a.pdf'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['data:application/pdf;base64,AA', null],
  ])('links the document %s only as an http(s) target', (url, target) => {
    expect(documentLinkTarget(url)).toBe(target);
    render(
      <MessageAttachments attachments={[asset({ id: 'd', kind: 'FILE', url, mimeType: '' })]} />,
    );
    const doc = document.querySelector('.document-attachment');
    expect(doc).toHaveTextContent('Biriktirilgan faylFaylOchish');
    if (target === null) {
      expect(doc?.tagName).toBe('DIV');
      expect(doc).not.toHaveAttribute('href');
    } else {
      expect(doc).toHaveAttribute('href', target);
      expect(doc).toHaveAttribute('target', '_blank');
    }
  });

  describe('opening a document', () => {
    const url = 'https://storage.tavlo.uz/a.pdf';
    let shell: FakeShell | undefined;

    afterEach(() => {
      shell?.remove();
      shell = undefined;
    });

    it.each([
      ['hands a click to the system opener in the shell', true],
      ['leaves a click to the browser elsewhere', false],
    ])('%s', async (_case, inShell) => {
      if (inShell) {
        shell = installFakeShell({ answers: { [COMMANDS.opener.openUrl]: null } });
      }
      render(<MessageAttachments attachments={[asset({ id: 'd', kind: 'FILE', url })]} />);
      const doc = document.querySelector('.document-attachment') ?? document.body;
      expect(fireEvent.click(doc)).toBe(!inShell);
      if (shell) {
        expect(shell.callsOf(COMMANDS.opener.openUrl).map((call) => call.args)).toEqual([{ url }]);
      }
      await act(() => Promise.resolve());
    });
  });
});

describe('MessageImageGrid', () => {
  it('shows four tiles of five pictures, the fourth with +1', () => {
    render(<MessageAttachments attachments={five} />);
    const grid = screen.getByRole('group', { name: '5 ta rasm' });
    expect(grid).toHaveClass('message-image-grid', 'message-image-grid-4');
    expect(tiles().map((tile) => tile.getAttribute('aria-label'))).toEqual([
      "Rasmni ko'rish 1/5",
      "Rasmni ko'rish 2/5",
      "Rasmni ko'rish 3/5",
      "Rasmni ko'rish 4/5",
    ]);
    expect(tiles()[3]?.parentElement?.querySelector('.message-image-more')).toHaveTextContent('+1');
    expect(grid.querySelectorAll('.message-image-more')).toHaveLength(1);
  });

  it('loads the thumbnail lazily, then marks it loaded', () => {
    render(<MessageAttachments attachments={[asset({ id: 'p1' })]} />);
    const [tile] = tiles();
    const img = within(tile as HTMLElement).getByRole('img', {
      name: 'Xabarga biriktirilgan rasm',
    });
    expect(img).toHaveAttribute('src', 'https://storage.tavlo.uz/p1-thumb.jpg');
    expect(img).toHaveAttribute('loading', 'lazy');
    expect(tile).toHaveAttribute('aria-busy', 'true');
    expect(tile?.parentElement).toHaveTextContent('Rasm yuklanmoqda…');
    fireEvent.load(img);
    expect(img).toHaveClass('is-loaded');
    expect(tile).toHaveAttribute('aria-busy', 'false');
  });

  it.each([
    ['#a1b2c3', 'rgb(161, 178, 195)'],
    ['#abc', ''],
    ['red', ''],
    ['#a1b2c3;background:url(x)', ''],
  ])('takes the dominant colour %s only as six hex digits', (dominantColor, shown) => {
    render(<MessageAttachments attachments={[asset({ id: 'p1', dominantColor })]} />);
    expect(tiles()[0]?.parentElement?.style.backgroundColor).toBe(shown);
  });

  it('gives a lone picture its clamped ratio', () => {
    render(<MessageAttachments attachments={[asset({ id: 'p1', width: 4000, height: 1000 })]} />);
    expect(tiles()[0]?.parentElement?.style.aspectRatio).toBe('1.9 / 1');
  });

  it('falls back to the full picture, then offers to load again (in a browser)', () => {
    render(<MessageAttachments attachments={[asset({ id: 'p1' })]} />);
    fireEvent.error(screen.getByRole('img'));
    expect(screen.getByRole('img')).toHaveAttribute('src', 'https://storage.tavlo.uz/p1.jpg');
    fireEvent.error(screen.getByRole('img'));
    const tile = screen.getByRole('button', { name: 'Rasmni qayta yuklash 1/1' });
    expect(tile).toHaveAttribute('title', 'Qayta yuklash');
    expect(tile).toHaveAttribute('aria-busy', 'false');
    expect(screen.queryByRole('img')).toBeNull();
    // Pressing it asks again, from the full picture.
    fireEvent.click(tile);
    expect(screen.getByRole('img')).toHaveAttribute('src', 'https://storage.tavlo.uz/p1.jpg');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the lightbox', () => {
  function open(position: number) {
    const tile = tiles()[position - 1] as HTMLElement;
    tile.focus();
    fireEvent.click(tile);
    return tile;
  }

  it('pages through every picture, wrapping, and closes with Escape', () => {
    render(<MessageAttachments attachments={five} />);
    open(4);
    const dialog = screen.getByRole('dialog', { name: 'Rasm 4/5' });
    expect(dialog).toHaveClass('media-lightbox');
    expect(dialog.parentElement).toBe(document.body);
    expect(document.activeElement).toBe(
      within(dialog).getByRole('button', { name: 'Rasmni yopish' }),
    );
    expect(within(dialog).getByRole('img', { name: 'Kattalashtirilgan rasm' })).toHaveAttribute(
      'src',
      'https://storage.tavlo.uz/p4.jpg',
    );
    const steps: [string, string][] = [
      ['ArrowRight', 'Rasm · 5 / 5'],
      ['ArrowRight', 'Rasm · 1 / 5'],
      ['ArrowLeft', 'Rasm · 5 / 5'],
    ];
    for (const [key, status] of steps) {
      fireEvent.keyDown(dialog, { key });
      expect(within(dialog).getAllByRole('status')[0]).toHaveTextContent(status);
    }
    fireEvent.click(within(dialog).getByRole('button', { name: 'Keyingi rasm' }));
    expect(dialog).toHaveAccessibleName('Rasm 1/5');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(dialog).not.toHaveAttribute('open');
  });

  it('gives the focus back to the tile at the next frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
      frames.push(callback);
      return frames.length;
    });
    render(<MessageAttachments attachments={five} />);
    const tile = open(2);
    const dialog = screen.getByRole('dialog');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Rasmni yopish' }));
    expect(document.activeElement).not.toBe(tile);
    act(() => {
      for (const frame of frames.splice(0)) frame(0);
    });
    expect(document.activeElement).toBe(tile);
    // The dialog stays in place, closed, for the next opening.
    expect(dialog.isConnected).toBe(true);
    vi.restoreAllMocks();
  });

  it('closes on the dialog cancel event and a press on the backdrop', () => {
    render(<MessageAttachments attachments={five} />);
    open(1);
    const dialog = screen.getByRole('dialog');
    fireEvent(dialog, new Event('cancel', { cancelable: true }));
    expect(dialog).not.toHaveAttribute('open');
    open(1);
    expect(dialog).toHaveAttribute('open');
    fireEvent.click(dialog);
    expect(dialog).not.toHaveAttribute('open');
  });

  it('shows an alert with a retry when the picture cannot be opened', () => {
    render(<MessageAttachments attachments={[asset({ id: 'p1' })]} />);
    open(1);
    const dialog = screen.getByRole('dialog', { name: 'Rasm 1/1' });
    expect(within(dialog).queryByRole('button', { name: 'Keyingi rasm' })).toBeNull();
    fireEvent.error(within(dialog).getByRole('img'));
    expect(within(dialog).getByRole('img')).toHaveAttribute(
      'src',
      'https://storage.tavlo.uz/p1-thumb.jpg',
    );
    fireEvent.error(within(dialog).getByRole('img'));
    expect(within(dialog).getByRole('alert')).toHaveTextContent("Rasmni ochib bo'lmadi");
    fireEvent.click(within(dialog).getByRole('button', { name: 'Qayta yuklash' }));
    expect(within(dialog).getByRole('img')).toBeInTheDocument();
  });
});
