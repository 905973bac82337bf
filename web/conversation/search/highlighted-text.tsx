import { Fragment } from 'react';
import { highlightParts } from './highlight-ranges';

export interface HighlightedTextProps {
  readonly text: string;
  readonly query: string;
}

/** The text with every occurrence of the query marked. */
export function HighlightedText({ text, query }: HighlightedTextProps) {
  if (query.trim() === '') return <>{text}</>;
  return (
    <>
      {highlightParts(text, query).map((part, index) =>
        part.match ? (
          <mark key={index}>{part.text}</mark>
        ) : (
          <Fragment key={index}>{part.text}</Fragment>
        ),
      )}
    </>
  );
}
