// @vitest-environment node
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const webRoot = join(dirname(fileURLToPath(import.meta.url)), '..');
const stylesheet = (path: string) => readFileSync(join(webRoot, path), 'utf8');
const tokensCss = stylesheet('styles/tokens.css');

// The body of a top-level rule, found by its selector and matched brace for brace.
function ruleBody(css: string, selector: string): string {
  const start = css.indexOf(`\n${selector} {`);
  if (start < 0) {
    throw new Error(`no rule for ${selector}`);
  }
  const open = css.indexOf('{', start);
  let depth = 0;
  for (let index = open; index < css.length; index += 1) {
    if (css[index] === '{') depth += 1;
    if (css[index] === '}') depth -= 1;
    if (depth === 0) return css.slice(open + 1, index);
  }
  throw new Error(`unclosed rule for ${selector}`);
}

function nestedBlock(body: string, prelude: string): string {
  return ruleBody(`\n${body.replace(/^\s+/gm, '')}`, prelude);
}

function declarations(body: string): Map<string, string> {
  const flat = body.replace(/\{[^{}]*\}/g, '');
  return new Map(
    [...flat.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name = '', value = '']) => [
      name,
      value.trim(),
    ]),
  );
}

function themes(selector: string) {
  const body = ruleBody(tokensCss, selector);
  return { light: declarations(body), dark: declarations(nestedBlock(body, '@variant dark')) };
}

const documentTokens: [string, string, string][] = [
  ['--primary', '91 95 199', '144 146 235'],
  ['--primary-soft', '232 232 248', '55 56 92'],
  ['--action', '6 113 122', '52 208 216'],
  ['--signature', '214 51 108', '214 51 108'],
  ['--background', '245 245 245', '31 31 31'],
  ['--surface', '255 255 255', '41 41 41'],
  ['--surface-raised', '255 255 255', '48 48 48'],
  ['--surface-subtle', '250 250 250', '45 45 45'],
  ['--sidebar', '250 250 250', '37 37 37'],
  ['--foreground', '36 36 36', '255 255 255'],
  ['--muted', '97 97 97', '196 196 196'],
  ['--border', '224 224 224', '66 66 66'],
  ['--border-strong', '209 209 209', '82 82 82'],
  ['--danger', '210 45 55', '248 113 113'],
  ['--success', '21 150 92', '74 222 128'],
  ['--warning', '217 119 6', '251 191 36'],
  ['--shadow', '17 18 28', '0 0 0'],
  ['--rail', '245 245 245', '32 32 32'],
  ['--rail-hover', '232 232 232', '48 48 48'],
  ['--selection', '232 232 248', '52 53 82'],
  ['--chrome', '238 238 249', '38 38 48'],
  ['--call-background', '13 16 26', '13 16 26'],
  ['--call-surface', '27 31 44', '27 31 44'],
  ['--call-foreground', '248 250 252', '248 250 252'],
  ['--call-muted', '176 183 199', '176 183 199'],
];

const shellTokens: [string, string, string][] = [
  ['--rail', '240 240 240', '31 31 31'],
  ['--rail-hover', '229 229 229', '52 52 52'],
  ['--chrome', '240 240 240', '31 31 31'],
  ['--sidebar', '245 245 245', '36 36 36'],
  ['--background', '245 245 245', '31 31 31'],
  ['--selection', '232 232 250', '62 61 92'],
  ['--on-primary', '255 255 255', '22 22 32'],
];

const chatTokens: [string, string, string][] = [
  ['--chat-incoming', 'rgb(245 245 245)', 'rgb(45 45 48)'],
  ['--chat-outgoing', 'rgb(235 235 250)', 'rgb(56 55 86)'],
];

describe('design tokens', () => {
  it.each([
    [':root', documentTokens],
    ['.desktop-shell', shellTokens],
    ['.conversation-panel', chatTokens],
  ])('%s defines every colour token for the light and the dark theme', (selector, table) => {
    const { light, dark } = themes(selector);
    for (const [name, lightValue, darkValue] of table) {
      expect({ name, light: light.get(name) }).toEqual({ name, light: lightValue });
      expect({ name, dark: dark.get(name) }).toEqual({ name, dark: darkValue });
    }
  });

  it('defines the theme-independent tokens once', () => {
    const root = themes(':root').light;
    const shell = themes('.desktop-shell').light;
    const panel = themes('.conversation-panel').light;
    expect(Object.fromEntries(root)).toMatchObject({
      '--radius-sm': '8px',
      '--radius-md': '12px',
      '--radius-lg': '18px',
      '--motion-feedback': '0.12s',
      '--motion-popover': '0.18s',
      '--motion-panel': '0.24s',
      '--motion-introduction': '0.5s',
      '--ease-out': 'cubic-bezier(0.23, 1, 0.32, 1)',
      '--ease-in-out': 'cubic-bezier(0.77, 0, 0.175, 1)',
    });
    expect(shell.get('--chat-radius')).toBe('6px');
    expect(panel.get('--chat-canvas')).toBe('rgb(var(--surface))');
  });
});

function relativeLuminance(triplet: string): number {
  const [red = 0, green = 0, blue = 0] = triplet.split(' ').map((part) => {
    const channel = Number(part) / 255;
    return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

function contrast(a: string, b: string): number {
  const [light, dark] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return ((light ?? 0) + 0.05) / ((dark ?? 0) + 0.05);
}

// Text token, the fill it is drawn on, and the ratio it needs: small text 4.5, a control's own
// outline against its surroundings 3.
const readablePairs: [text: string, fill: string, needed: number][] = [
  ['--on-primary', '--primary', 4.5],
  ['--on-danger', '--danger', 4.5],
  ['--on-accent', '--count-badge', 4.5],
  ['--call-foreground', '--call-accept', 4.5],
  ['--call-foreground', '--call-decline', 4.5],
  ['--call-accept', '--call-background', 3],
  ['--foreground', '--background', 4.5],
  ['--muted', '--surface', 4.5],
  // Placeholders and key caps are drawn in --muted on fields and raised caps.
  ['--muted', '--background', 4.5],
  ['--muted', '--surface-raised', 4.5],
  ['--call-muted', '--call-background', 4.5],
  // The reels viewer's key caps.
  ['--call-muted', '--call-surface', 4.5],
];

describe('token contrast', () => {
  const root = themes(':root');
  const shell = themes('.desktop-shell');
  it.each(
    (['light', 'dark'] as const).flatMap((theme) =>
      readablePairs.map(([text, fill, needed]) => [theme, text, fill, needed] as const),
    ),
  )('in the %s theme %s on %s reaches %s:1', (theme, text, fill, needed) => {
    const value = (name: string) => {
      const found = shell[theme].get(name) ?? root[theme].get(name);
      if (found === undefined) throw new Error(`no ${theme} value for ${name}`);
      return found;
    };
    expect(contrast(value(text), value(fill))).toBeGreaterThanOrEqual(needed);
  });
});

// Text drawn by a rule in a token colour, on the fills it stands on: the rules in cascade order
// (the last that sets a property wins), and the fills when the rule itself sets no background.
const drawnText: {
  name: string;
  rules: [file: string, selector: string][];
  fills?: string[];
}[] = [
  {
    name: 'a placeholder on its fields',
    rules: [['styles/base.css', '::placeholder']],
    fills: ['--background', '--surface', '--surface-raised'],
  },
  {
    name: 'the reels key cap',
    rules: [
      ['styles/base.css', 'kbd'],
      ['feed/reels/reels-viewer.css', '.reels-navigation kbd'],
    ],
  },
];

describe('text drawn in token colours', () => {
  const root = themes(':root');
  // Only an opaque token colour can be judged; anything else fails here.
  const tokenOf = (value: string | undefined) =>
    /^rgb\(var\((--[\w-]+)\)\)$/.exec(value ?? '')?.[1];
  const property = (rules: [string, string][], name: string) =>
    rules
      .map(([file, selector]) =>
        new RegExp(`(?:^|;|\\s)${name}:\\s*([^;]+);`).exec(ruleBody(stylesheet(file), selector)),
      )
      .reduce<string | undefined>((found, match) => match?.[1]?.trim() ?? found, undefined);

  it.each(
    (['light', 'dark'] as const).flatMap((theme) =>
      drawnText.map((row) => [theme, row.name, row] as const),
    ),
  )('in the %s theme %s reaches 4.5:1', (theme, _name, { rules, fills }) => {
    const text = tokenOf(property(rules, 'color'));
    const background = property(rules, 'background');
    const under = fills ?? [tokenOf(background)];
    const value = (name: string | undefined) => root[theme].get(name ?? '') ?? 'no colour';
    for (const fill of under) {
      expect({ text, fill, ratio: contrast(value(text), value(fill)) >= 4.5 }).toEqual({
        text,
        fill,
        ratio: true,
      });
    }
  });
});
