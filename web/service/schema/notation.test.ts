// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import {
  anyValue,
  checkRequest,
  closedObject,
  describeSchemaFailure,
  emptyByDefault,
  exactObject,
  integer,
  isUtcTime,
  nullByDefault,
  openObject,
  SchemaValidationError,
  schemaIssues,
  url,
  utcTime,
} from './notation';

function failureOf(schema: z.ZodType, value: unknown): z.ZodError {
  const result = schema.safeParse(value);
  if (result.success) throw new Error('expected the value to be refused');
  return result.error;
}

describe('kinds of object', () => {
  const shape = { id: z.string() };
  const value = { id: 'a', extra: { kept: [1, 2] } };

  it('open keeps an unlisted field with its JSON value', () => {
    expect(openObject(shape).parse(value)).toEqual(value);
  });

  it('closed accepts an unlisted field and drops it', () => {
    expect(closedObject(shape).parse(value)).toEqual({ id: 'a' });
  });

  it('exact refuses an unlisted field and names it', () => {
    const error = failureOf(exactObject(shape), value);
    expect(describeSchemaFailure(error)).toContain('extra');
  });
});

describe('or null, optional and default', () => {
  const schema = closedObject({
    orNull: z.string().nullable(),
    optional: z.string().optional(),
    role: z.enum(['NONE', 'TAXI']).default('NONE'),
    card: nullByDefault(z.string()),
    list: emptyByDefault(z.string()),
  });

  it('requires an "or null" field to be present', () => {
    expect(schema.safeParse({}).success).toBe(false);
  });

  it('leaves an absent optional field absent and fills the defaults', () => {
    const parsed = schema.parse({ orNull: null });
    expect(parsed).toEqual({ orNull: null, role: 'NONE', card: null, list: [] });
    expect('optional' in parsed).toBe(false);
  });

  it('does not replace a present null with the default', () => {
    expect(schema.safeParse({ orNull: null, role: null }).success).toBe(false);
    expect(schema.parse({ orNull: null, card: null }).card).toBeNull();
  });

  it('gives every parse its own default array', () => {
    const first = schema.parse({ orNull: null });
    first.list.push('changed');
    expect(schema.parse({ orNull: null }).list).toEqual([]);
  });

  it('requires an "any" field to be present but lets it hold null', () => {
    const withAny = closedObject({ meta: anyValue });
    expect(withAny.safeParse({}).success).toBe(false);
    expect(withAny.parse({ meta: null })).toEqual({ meta: null });
    expect(withAny.parse({ meta: { a: [1, 'b'] } })).toEqual({ meta: { a: [1, 'b'] } });
  });
});

describe('URL rule', () => {
  it.each([
    ['https://media.tavlo.uz/a.jpg', 'https://media.tavlo.uz/a.jpg'],
    ['  https://media.tavlo.uz/a.jpg \n', 'https://media.tavlo.uz/a.jpg'],
    ['livekit+wss://rtc.tavlo.uz', 'livekit+wss://rtc.tavlo.uz'],
    ['wss://rtc.tavlo.uz/room', 'wss://rtc.tavlo.uz/room'],
    ['mailto:salom@tavlo.uz', 'mailto:salom@tavlo.uz'],
    ['tavlo://desktop-pair/abc', 'tavlo://desktop-pair/abc'],
  ])('accepts %j of any scheme and keeps it trimmed', (input, kept) => {
    expect(url().parse(input)).toBe(kept);
  });

  it.each(['/media/a.jpg', 'media.tavlo.uz/a.jpg', '', '   ', 'https://'])(
    'refuses %j that is not an absolute URL',
    (input) => {
      expect(url().safeParse(input).success).toBe(false);
    },
  );

  it.each([
    ['http://tavlo.uz', true],
    ['HTTPS://tavlo.uz', true],
    ['ftp://files.tavlo.uz', true],
    ['mailto:salom@tavlo.uz', false],
    ['javascript:alert(1)', false],
  ])('with a scheme list, %j passes: %s', (input, valid) => {
    expect(url({ schemes: ['http', 'https', 'ftp'] }).safeParse(input).success).toBe(valid);
  });
});

describe('UTC time rule', () => {
  it.each([
    ['2024-02-29T10:00Z', true],
    ['2024-02-29T10:00:00Z', true],
    ['2024-02-29T10:00:00.1Z', true],
    ['2024-02-29T10:00:00.123456789Z', true],
    ['2000-02-29T00:00:00Z', true],
    ['2024-12-31T23:59:59Z', true],
    ['2023-02-29T10:00:00Z', false],
    ['1900-02-29T10:00:00Z', false],
    ['2024-04-31T10:00:00Z', false],
    ['2024-13-01T10:00:00Z', false],
    ['2024-00-10T10:00:00Z', false],
    ['2024-01-00T10:00:00Z', false],
    ['2024-02-29T24:00:00Z', false],
    ['2024-02-29T10:60:00Z', false],
    ['2024-02-29T10:00:60Z', false],
    ['2024-02-29T10:00:00+00:00', false],
    ['2024-02-29T10:00:00+05:00', false],
    ['2024-02-29T10:00:00', false],
    ['2024-02-29T10:00:00z', false],
    ['2024-02-29 10:00:00Z', false],
    ['2024-02-29T10Z', false],
    ['2024-02-29T10:00:00.Z', false],
    ['2024-02-29', false],
  ])('%j is valid: %s', (input, valid) => {
    expect(isUtcTime(input)).toBe(valid);
    expect(utcTime.safeParse(input).success).toBe(valid);
  });
});

describe('integer bounds', () => {
  it.each([
    [2 ** 53 - 1, true],
    [-(2 ** 53 - 1), true],
    [0, true],
    [2 ** 53, false],
    [-(2 ** 53), false],
    [1.5, false],
    ['1', false],
  ])('%j is an integer: %s', (input, valid) => {
    expect(integer.safeParse(input).success).toBe(valid);
  });
});

describe('failures', () => {
  const schema = closedObject({
    items: z.array(closedObject({ id: z.string().min(1), when: utcTime })),
    hasMore: z.boolean(),
  });

  it('refuse the whole value for one bad item and list every broken rule with its path', () => {
    const error = failureOf(schema, {
      items: [
        { id: 'a', when: '2024-02-29T10:00Z' },
        { id: '', when: '2024-02-29T10:00+05:00' },
      ],
      hasMore: 'yes',
    });
    expect(schemaIssues(error).map((issue) => issue.path)).toEqual([
      'items[1].id',
      'items[1].when',
      'hasMore',
    ]);
    const lines = describeSchemaFailure(error).split('\n');
    expect(lines).toHaveLength(3);
    expect(lines[1]).toMatch(/^items\[1\]\.when: /);
  });

  it('name the top of the value when the value itself is wrong', () => {
    expect(schemaIssues(failureOf(schema, null))[0]?.path).toBe('(root)');
  });

  it('come back from a request check as a validation error naming the fields', () => {
    const query = closedObject({ limit: z.int().min(1).max(50).optional() });
    expect(checkRequest(query, { limit: 40 })).toEqual({ limit: 40 });
    expect(() => checkRequest(query, { limit: 51 })).toThrow(SchemaValidationError);
    try {
      checkRequest(query, { limit: 0 });
    } catch (error) {
      expect(error).toBeInstanceOf(SchemaValidationError);
      expect((error as SchemaValidationError).issues.map((issue) => issue.path)).toEqual(['limit']);
    }
  });
});

describe('schema modules', () => {
  it('depend on nothing but zod and each other', () => {
    const here = import.meta.dirname;
    const directories = [here, join(here, '..', 'types')];
    const imports = directories.flatMap((directory) =>
      readdirSync(directory)
        .filter((name) => name.endsWith('.ts') && !name.endsWith('.test.ts'))
        .flatMap((name) =>
          [...readFileSync(join(directory, name), 'utf8').matchAll(/from '([^']+)'/g)].map(
            (match) => match[1],
          ),
        ),
    );
    expect(imports.length).toBeGreaterThan(0);
    for (const source of imports) {
      expect(source === 'zod' || source?.startsWith('.')).toBe(true);
    }
  });
});
