// Web addresses found in message text become links; nothing else does (no mail, phone or script
// addresses, whatever the opener would accept).
import type { ReactNode } from 'react';
import { openLinkExternally } from '../../service/native/opener';

const LINK_CANDIDATE = /https?:\/\/[^\s<>"']+/gi;
const TRAILING_PUNCTUATION = /[.,!?;:)\]]+$/;
const LINK_PROTOCOLS: ReadonlySet<string> = new Set(['http:', 'https:']);

export interface FoundLink {
  /** The unit offsets of the link's text within the searched text. */
  readonly start: number;
  readonly end: number;
  /** The parsed address, always http or https. */
  readonly href: string;
}

/** The links in a text, in order; trailing punctuation is left out of each. */
export function findLinks(text: string): FoundLink[] {
  const links: FoundLink[] = [];
  for (const match of text.matchAll(LINK_CANDIDATE)) {
    const candidate = match[0].replace(TRAILING_PUNCTUATION, '');
    let url: URL;
    try {
      url = new URL(candidate);
    } catch {
      continue;
    }
    if (!LINK_PROTOCOLS.has(url.protocol)) continue;
    links.push({ start: match.index, end: match.index + candidate.length, href: url.href });
  }
  return links;
}

/** The text itself when it holds no link, else its pieces with each link as an anchor. */
export function linkifyText(text: string): ReactNode {
  const links = findLinks(text);
  if (links.length === 0) return text;
  const pieces: ReactNode[] = [];
  let position = 0;
  for (const link of links) {
    if (link.start > position) pieces.push(text.slice(position, link.start));
    pieces.push(
      <a
        key={link.start}
        href={link.href}
        target="_blank"
        rel="noopener noreferrer"
        onClick={(event) => {
          openLinkExternally(event, link.href);
        }}
      >
        <bdi>{text.slice(link.start, link.end)}</bdi>
      </a>,
    );
    position = link.end;
  }
  if (position < text.length) pieces.push(text.slice(position));
  return pieces;
}
