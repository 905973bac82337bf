// A search hit's highlighted body drawn alone, for the threads benchmark to time in the page.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { HighlightedText, highlightParts } from '../../web/conversation/search';
import '../../web/styles/index.css';

export interface HighlightTiming {
  /** Each drawing's time in ms: the render, its commit and the layout after it. */
  readonly drawMs: readonly number[];
  /** Of each drawing, the part before the layout: finding the matches, the render, the commit. */
  readonly commitMs: readonly number[];
  /** Finding the matches alone, as often as the text is drawn. */
  readonly matchMs: readonly number[];
  /** The marks the last drawing holds. */
  readonly marks: number;
}

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');

/** Draws the text into a fresh root `runs` times, timing each from the render to the layout. */
function timeDrawing(text: string, query: string, runs: number): HighlightTiming {
  const drawMs: number[] = [];
  const commitMs: number[] = [];
  const matchMs: number[] = [];
  let marks = 0;
  for (let run = 0; run < runs; run += 1) {
    const host = document.createElement('p');
    container?.replaceChildren(host);
    const root = createRoot(host);
    const started = performance.now();
    flushSync(() => {
      root.render(<HighlightedText text={text} query={query} />);
    });
    commitMs.push(performance.now() - started);
    // Reading a box makes the browser lay the marks out now, inside the timed span.
    host.getBoundingClientRect();
    drawMs.push(performance.now() - started);
    marks = host.querySelectorAll('mark').length;
    root.unmount();
  }
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    highlightParts(text, query);
    matchMs.push(performance.now() - started);
  }
  return { drawMs, commitMs, matchMs, marks };
}

const highlightPage = { timeDrawing };
export type HighlightOnPage = typeof highlightPage;

declare global {
  interface Window {
    tavloHighlight?: HighlightOnPage;
  }
}

window.tavloHighlight = highlightPage;
