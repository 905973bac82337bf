// Messages taken into the editor and back, for the conversion tests here and in the browser.
// `back` is what the trip returns when that differs from what went in; `body` of `back` is
// checked too, so the losses the editor is allowed (spoilers, pictures, blank lines between
// blocks) are written out as they come back.
import type { MessageFormat } from '../../service/types/message-format';
import type { FormattedBody } from './normalize';

export interface RoundTripCase {
  readonly name: string;
  readonly body: string;
  readonly format: MessageFormat | null;
  /** What comes back, when not exactly what went in. */
  readonly back?: FormattedBody;
  /** False when the trip is allowed to change what is drawn. */
  readonly drawnSame?: boolean;
  /** What a second trip returns, when it is not what the first returned. */
  readonly second?: FormattedBody;
}

const blocks = (...items: [string, number, number][]) =>
  items.map(([type, offset, length]) => ({ type, offset, length }));
const entities = blocks;

export const ROUND_TRIP_CASES: readonly RoundTripCase[] = [
  { name: 'plain text', body: 'Salom,  dunyo!\nIkkinchi satr ', format: null },
  {
    name: 'a bold entity with no blocks',
    body: 'Salom dunyo',
    format: { blocks: [], entities: entities(['bold', 0, 5]) },
    back: {
      body: 'Salom dunyo',
      format: { blocks: blocks(['paragraph', 0, 11]), entities: entities(['bold', 0, 5]) },
    },
  },
  {
    name: 'heading1 and heading2',
    body: 'Sarlavha\nKichik sarlavha',
    format: { blocks: blocks(['heading1', 0, 8], ['heading2', 9, 15]), entities: [] },
  },
  {
    name: 'two bullets',
    body: 'olma\nnok',
    format: { blocks: blocks(['bullet', 0, 4], ['bullet', 5, 3]), entities: [] },
  },
  {
    name: 'ordered one, two, three',
    body: 'bir\nikki\nuch',
    format: {
      blocks: blocks(['ordered', 0, 3], ['ordered', 4, 4], ['ordered', 9, 3]),
      entities: [],
    },
  },
  {
    name: 'a quote',
    body: 'Ilm — baxt kaliti',
    format: { blocks: blocks(['quote', 0, 17]), entities: [] },
  },
  {
    name: 'a code block with line feeds and a URL',
    body: 'Misol:\nconst a = 1;\n\nfetch("https://tavlo.uz/api")',
    format: { blocks: blocks(['paragraph', 0, 6], ['code', 7, 43]), entities: [] },
  },
  {
    name: 'hard breaks',
    body: 'birinchi\nikkinchi\n\nuchinchi',
    format: { blocks: blocks(['quote', 0, 27]), entities: [] },
  },
  {
    name: 'overlapping bold and italic',
    body: '0123456789',
    format: {
      blocks: blocks(['paragraph', 0, 10]),
      entities: entities(['bold', 2, 4], ['italic', 4, 5]),
    },
    back: {
      body: '0123456789',
      format: {
        blocks: blocks(['paragraph', 0, 10]),
        entities: entities(['bold', 2, 2], ['bold', 4, 2], ['italic', 4, 2], ['italic', 6, 3]),
      },
    },
  },
  {
    name: 'mono',
    body: 'buyruq: npm ci',
    format: { blocks: blocks(['paragraph', 0, 14]), entities: entities(['mono', 8, 6]) },
  },
  {
    name: 'a mark after an emoji',
    body: "👍 zo'r",
    format: { blocks: blocks(['paragraph', 0, 7]), entities: entities(['underline', 3, 4]) },
  },
  {
    name: 'a spoiler is lost, its text and other marks kept',
    body: 'sir bu yerda',
    format: {
      blocks: blocks(['paragraph', 0, 12]),
      entities: entities(['bold', 0, 3], ['spoiler', 4, 8]),
    },
    back: {
      body: 'sir bu yerda',
      format: { blocks: blocks(['paragraph', 0, 12]), entities: entities(['bold', 0, 3]) },
    },
    drawnSame: false,
  },
  {
    name: 'an image block becomes an empty line',
    body: 'rasm',
    format: {
      blocks: [{ type: 'image', offset: 0, length: 0, mediaId: 'm-1' }, ...blocks(['quote', 0, 4])],
      entities: [],
    },
    back: { body: '\nrasm', format: { blocks: blocks(['quote', 1, 4]), entities: [] } },
    // The line left by the picture is blank text outside any block, and goes the next time.
    second: { body: 'rasm', format: { blocks: blocks(['quote', 0, 4]), entities: [] } },
  },
  {
    name: 'blank lines between blocks are lost',
    body: 'A\n\nB',
    format: { blocks: blocks(['bullet', 0, 1], ['bullet', 3, 1]), entities: [] },
    back: {
      body: 'A\nB',
      format: { blocks: blocks(['bullet', 0, 1], ['bullet', 2, 1]), entities: [] },
    },
  },
];
