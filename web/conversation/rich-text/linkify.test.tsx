import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { findLinks, linkifyText } from './linkify';

/** The text cut into pieces, each link in square brackets. */
function pieces(text: string): string {
  let out = '';
  let position = 0;
  for (const link of findLinks(text)) {
    out += `${text.slice(position, link.start)}[${text.slice(link.start, link.end)}]`;
    position = link.end;
  }
  return out + text.slice(position);
}

describe('findLinks', () => {
  it.each([
    ['plain text', 'Salom dunyo', 'Salom dunyo'],
    ['a link in a sentence', 'bu https://tavlo.uz sahifa', 'bu [https://tavlo.uz] sahifa'],
    ['a closing parenthesis and full stop stay text', '(https://a.uz/x).', '([https://a.uz/x]).'],
    ['every trailing mark stays text', 'http://a.uz/?q=1;:!?,]', '[http://a.uz/?q=1];:!?,]'],
    ['the scheme in either case', 'HTTPS://A.UZ', '[HTTPS://A.UZ]'],
    ['markup ends the link', 'https://a.uz/<b>', '[https://a.uz/]<b>'],
    ['quotes end the link', `"https://a.uz/'x'"`, `"[https://a.uz/]'x'"`],
    ['two links', 'http://a.uz va https://b.uz', '[http://a.uz] va [https://b.uz]'],
    ['mailto stays text', 'mailto:ali@a.uz', 'mailto:ali@a.uz'],
    ['tel stays text', 'tel:+998901234567', 'tel:+998901234567'],
    ['javascript never links', 'javascript:alert(1)', 'javascript:alert(1)'],
    ['a bare scheme stays text', 'http://', 'http://'],
    ['a scheme with nothing that parses stays text', 'http://:::', 'http://:::'],
    ['only punctuation after the scheme stays text', 'https://).', 'https://).'],
    [
      'a script address hidden behind a web one',
      'xjavascript:https://a.uz',
      'xjavascript:[https://a.uz]',
    ],
  ])('%s', (_name, text, expected) => {
    expect(pieces(text)).toBe(expected);
  });

  it('every link it finds is http or https', () => {
    const text = 'https://a.uz http://b.uz HTTP://C.UZ javascript:x data:text/html,x';
    expect(findLinks(text).map((link) => new URL(link.href).protocol)).toEqual([
      'https:',
      'http:',
      'http:',
    ]);
  });
});

describe('linkifyText', () => {
  let shell: FakeShell | undefined;
  afterEach(() => {
    cleanup();
    shell?.remove();
    shell = undefined;
  });

  it('returns the text itself when it holds no link', () => {
    expect(linkifyText('mailto:a@b.uz')).toBe('mailto:a@b.uz');
  });

  it('draws a link that opens apart with no opener or referrer', () => {
    render(<p>{linkifyText('qarang: https://tavlo.uz/a).')}</p>);
    const link = screen.getByRole('link', { name: 'https://tavlo.uz/a' });
    expect(link).toHaveAttribute('href', 'https://tavlo.uz/a');
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener noreferrer');
    expect(link.parentElement).toHaveTextContent('qarang: https://tavlo.uz/a).');
  });

  it('in the shell a click is cancelled and goes to the opener once', async () => {
    const fake = installFakeShell();
    fake.on('plugin:opener|open_url', () => null);
    shell = fake;
    render(<p>{linkifyText('https://tavlo.uz')}</p>);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    fireEvent(screen.getByRole('link'), click);
    expect(click.defaultPrevented).toBe(true);
    await vi.waitFor(() => {
      expect(fake.calls).toEqual([
        { command: 'plugin:opener|open_url', args: { url: 'https://tavlo.uz/' } },
      ]);
    });
  });

  it('a failing opener is ignored', async () => {
    const fake = installFakeShell();
    fake.on('plugin:opener|open_url', () => {
      throw new NativeFailure('no opener');
    });
    shell = fake;
    const unhandled = vi.fn();
    window.addEventListener('unhandledrejection', unhandled);
    render(<p>{linkifyText('https://tavlo.uz')}</p>);
    fireEvent.click(screen.getByRole('link'));
    await vi.waitFor(() => {
      expect(fake.callsOf('plugin:opener|open_url')).toHaveLength(1);
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    window.removeEventListener('unhandledrejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('in a browser the click is left to the page', () => {
    render(<p>{linkifyText('https://tavlo.uz')}</p>);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    fireEvent(screen.getByRole('link'), click);
    // jsdom does not navigate; only whether the click was taken over matters.
    expect(click.defaultPrevented).toBe(false);
  });
});
