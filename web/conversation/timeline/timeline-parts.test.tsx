import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DayDivider } from './timeline-parts';

afterEach(cleanup);

describe('DayDivider', () => {
  it.each([
    ['a time', new Date(2026, 11, 13, 23, 59).toISOString(), '13 Dekabr, Yakshanba'],
    ['a time that is not one', 'not-a-time', null],
    ['an impossible date', '2026-02-30T10:00:00.000Z', null],
  ])('for %s', (_case, time, text) => {
    render(<DayDivider time={time} />);
    if (text === null) expect(screen.queryByRole('separator')).toBeNull();
    else expect(screen.getByRole('separator')).toHaveTextContent(text);
  });
});
