// The window benchmark's one table: every figure, its ratio to MiniBrowser (with its default
// rendering and with the program's) and to the two floors, and the target beside it, met or not.
import type { Figures } from './measure';
import type { ListFigures, Scroll } from './lists';
import { drawsNothing, type Kind } from './subjects';

const MIB = 1024 * 1024;
export type Medians = Readonly<Record<Kind, Omit<Figures, 'kind'>>>;

const seconds = (s: number) => `${s.toFixed(2)} s`;
const mib = (bytes: number) => `${(bytes / MIB).toFixed(1)} MiB`;
const plusMib = (bytes: number) => `${bytes >= 0 ? '+' : ''}${(bytes / MIB).toFixed(1)} MiB`;
const ms = (value: number) => `${value.toFixed(1)} ms`;
const count = (value: number) => value.toLocaleString('en-US');
const percent = (share: number) => `${(share * 100).toFixed(2)} %`;

interface Target {
  readonly text: string;
  readonly met: boolean;
}

interface Row {
  readonly label: string;
  /** Figures by column; the program's first. */
  readonly values: readonly (string | null)[];
  readonly ratios: readonly (string | null)[];
  readonly target: Target | null;
}

const ratio = (value: number, floor: number) =>
  floor > 0 ? `${(value / floor).toFixed(2)}×` : '–';

const COMPARED: readonly Kind[] = ['minibrowser', 'minibrowserAsTavlo', 'bareView', 'staticCopy'];
const HEADINGS = ['Tavlo', 'MiniBrowser', 'MB as Tavlo', 'bare view', 'static copy'];
const RATIO_HEADINGS = ['×MB', '×MB as T', '×bare', '×static'];

function windowRow(
  medians: Medians,
  label: string,
  value: (figures: Omit<Figures, 'kind'>, kind: Kind) => number | null,
  show: (value: number) => string,
  target: ((tavlo: number) => Target) | null,
): Row {
  const tavlo = value(medians.tavlo, 'tavlo') ?? 0;
  const compared = COMPARED.map((kind) => value(medians[kind], kind));
  return {
    label,
    values: [show(tavlo), ...compared.map((other) => (other === null ? null : show(other)))],
    ratios: compared.map((other) => (other === null ? null : ratio(tavlo, other))),
    target: target?.(tavlo) ?? null,
  };
}

function windowRows(medians: Medians): Row[] {
  const staticCopy = medians.staticCopy;
  const tavlo = medians.tavlo;
  return [
    windowRow(medians, 'first visible window', (f) => f.windowSeconds, seconds, null),
    windowRow(
      medians,
      'first non-blank frame (Tavlo: its placeholder)',
      (f, kind) => (drawsNothing(kind) ? null : f.nonBlankSeconds),
      seconds,
      null,
    ),
    windowRow(
      medians,
      'first screen complete (QR reads)',
      (f) => f.completeSeconds,
      seconds,
      (t) => ({
        text: '≤1.05× static copy',
        met: t <= 1.05 * staticCopy.completeSeconds,
      }),
    ),
    windowRow(
      medians,
      'tree pages, first screen',
      (f) => f.firstScreenBytes,
      mib,
      (t) => ({
        text: '≤1.1× static copy',
        met: t <= 1.1 * staticCopy.firstScreenBytes,
      }),
    ),
    windowRow(
      medians,
      'tree pages, idle (Tavlo signed in)',
      (f) => f.idleBytes,
      mib,
      (t) => ({
        text: `≤ first screen +20 MiB (${plusMib(t - tavlo.firstScreenBytes)})`,
        met: t - tavlo.firstScreenBytes <= 20 * MIB,
      }),
    ),
    windowRow(
      medians,
      'idle CPU over 30 s',
      (f) => f.idleCpuShare,
      percent,
      (t) => ({
        text: '< 0.3 %',
        met: t < 0.003,
      }),
    ),
  ];
}

const programRow = (label: string, value: string, target: Target | null): Row => ({
  label,
  values: [value],
  ratios: [],
  target,
});

/** Long tasks are seen as gaps between frames (page-clock.ts). */
const noLongTask = (longTasks: number): Target => ({
  text: 'no task > 50 ms',
  met: longTasks === 0,
});

/** One screen's work within a frame, so scrolling a screen a frame keeps up. */
const perScreen = (scroll: Scroll): Target => ({
  text: '≤16 ms a screen',
  met: scroll.perScreenMs <= 16,
});

function scrollRows(what: string, scroll: Scroll): Row[] {
  return [
    programRow(
      `${what}: main thread a screen (${count(scroll.screens)} screens)`,
      ms(scroll.perScreenMs),
      perScreen(scroll),
    ),
    // The client's share apart from the rest: the engine's style, layout and paint, with the
    // scripts that are not React's rendering (the list's scroll handling, garbage collection).
    ...(scroll.clientPerScreenMs === null
      ? []
      : [
          programRow(
            `${what}: client's render + commit a screen`,
            ms(scroll.clientPerScreenMs),
            null,
          ),
          programRow(
            `${what}: the rest a screen (engine style/layout/paint, other script)`,
            ms(Math.max(0, scroll.perScreenMs - scroll.clientPerScreenMs)),
            null,
          ),
        ]),
    programRow(
      `${what}: longest frame gap (${String(scroll.longTasks)} long)`,
      ms(scroll.longestGapMs),
      noLongTask(scroll.longTasks),
    ),
  ];
}

function listRows(lists: ListFigures): Row[] {
  const { chatList, timeline, thread, consoles, sizes } = lists;
  // The tree's pages after, and how far they grew since before.
  const growth = (label: string, from: number, to: number, limitMib: number) =>
    programRow(label, mib(to), {
      text: `≤ +${String(limitMib)} MiB (${plusMib(to - from)})`,
      met: to - from <= limitMib * MIB,
    });
  return [
    programRow('tree pages, the chat list before scrolling', mib(chatList.beforeBytes), null),
    growth(
      `after scrolling ${count(sizes.conversations)} conversations`,
      chatList.beforeBytes,
      chatList.afterBytes,
      30,
    ),
    ...scrollRows('chat list', chatList.scroll),
    programRow(
      `cached filter change: main thread (measuring alone ${ms(chatList.filterMeasuringMs)})`,
      ms(chatList.filterMs),
      {
        text: '≤16 ms',
        met: chatList.filterMs <= 16,
      },
    ),
    programRow('tree pages, conversation open at the newest', mib(timeline.beforeBytes), null),
    growth(
      `after ${count(sizes.messages)} messages to the oldest and back`,
      timeline.beforeBytes,
      timeline.afterBytes,
      40,
    ),
    growth('after leaving the conversation', timeline.beforeBytes, timeline.leftBytes, 15),
    ...scrollRows('timeline', timeline.scroll),
    ...scrollRows(`thread of ${count(sizes.replies)} replies`, thread.scroll),
    programRow(
      `delivery console, ${count(sizes.couriers)} couriers live: main thread`,
      percent(consoles.busyMs / Math.max(1, consoles.spanMs)),
      null,
    ),
    programRow(
      `delivery console: longest frame gap (${String(consoles.longTasks)} long)`,
      ms(consoles.longestGapMs),
      noLongTask(consoles.longTasks),
    ),
    programRow('idle CPU after the long scrolls', percent(lists.idleCpuShare), {
      text: '< 0.3 %',
      met: lists.idleCpuShare < 0.003,
    }),
  ];
}

const LABEL_WIDTH = 60;
const VALUE_WIDTH = 13;
const RATIO_WIDTH = 9;

function line(row: Row): string {
  const values = HEADINGS.map((_, index) => row.values[index] ?? '–');
  const ratios = RATIO_HEADINGS.map((_, index) => row.ratios[index] ?? '–');
  const target =
    row.target === null ? '' : `${row.target.text}: ${row.target.met ? 'met' : 'NOT MET'}`;
  return (
    row.label.padEnd(LABEL_WIDTH) +
    values.map((value) => value.padStart(VALUE_WIDTH)).join('') +
    ratios.map((value) => value.padStart(RATIO_WIDTH)).join('') +
    `  ${target}`
  );
}

export function printTable(
  heading: readonly string[],
  medians: Medians | null,
  lists: ListFigures | null,
): void {
  for (const text of heading) console.log(text);
  console.log(
    'measure'.padEnd(LABEL_WIDTH) +
      HEADINGS.map((text) => text.padStart(VALUE_WIDTH)).join('') +
      RATIO_HEADINGS.map((text) => text.padStart(RATIO_WIDTH)).join('') +
      '  target',
  );
  const rows = [...(medians ? windowRows(medians) : []), ...(lists ? listRows(lists) : [])];
  for (const row of rows) console.log(line(row));
}
