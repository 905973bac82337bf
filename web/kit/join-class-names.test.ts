// @vitest-environment node
import { expect, it } from 'vitest';
import { joinClassNames } from './join-class-names';

it('joins only the non-empty class names', () => {
  expect(joinClassNames('a', false, null, 'b')).toBe('a b');
  expect(joinClassNames('button', undefined, '', 'wide')).toBe('button wide');
  expect(joinClassNames(false, null)).toBe('');
});
