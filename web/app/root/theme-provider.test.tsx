import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { colorModeStore, setColorMode } from '../../kit/color-mode-store';
import { ThemeProvider } from './theme-provider';
import { BRAND_RAMP, DARK_THEME, LIGHT_THEME, THEME_FONT_FAMILY } from './themes';
import { fakeSystemScheme } from '../../kit/fake-system-scheme.test-support';

/** The Fluent theme in force: the provider writes its variables as a rule into a style sheet. */
function fluentTheme(): 'light' | 'dark' | 'none' {
  const text = Array.from(document.head.querySelectorAll('style'))
    .flatMap((style) => Array.from(style.sheet?.cssRules ?? [], (rule) => rule.cssText))
    .join('\n');
  const background = /--colorNeutralBackground1:\s*([^;]+);/.exec(text)?.[1]?.trim();
  if (background === LIGHT_THEME.colorNeutralBackground1) return 'light';
  if (background === DARK_THEME.colorNeutralBackground1) return 'dark';
  return 'none';
}

beforeEach(() => {
  document.documentElement.removeAttribute('data-theme');
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
  colorModeStore.setState({ colorMode: 'system' });
});

function showApp() {
  return render(
    <ThemeProvider>
      <p>page</p>
    </ThemeProvider>,
  );
}

describe('theme provider', () => {
  it('wraps the window in the Fluent root element', () => {
    fakeSystemScheme(false);
    const { getByText } = showApp();
    expect(getByText('page').parentElement).toHaveClass('fluent-app-root');
  });

  it.each([
    ['light', false, 'light', 'light'],
    ['light', true, 'light', 'light'],
    ['dark', false, 'dark', 'dark'],
    ['system', true, null, 'dark'],
    ['system', false, null, 'light'],
  ] as const)(
    'mode %s with a dark system %s: data-theme %s and the %s Fluent theme',
    (mode, systemDark, attribute, theme) => {
      fakeSystemScheme(systemDark);
      colorModeStore.setState({ colorMode: mode });
      showApp();
      expect(document.documentElement.getAttribute('data-theme')).toBe(attribute);
      expect(fluentTheme()).toBe(theme);
    },
  );

  it('follows the system appearance without a reload once the mode is "system"', () => {
    const system = fakeSystemScheme(false);
    colorModeStore.setState({ colorMode: 'dark' });
    showApp();
    expect(fluentTheme()).toBe('dark');

    act(() => {
      setColorMode('system');
    });
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
    expect(fluentTheme()).toBe('light');

    system.switchTo(true);
    expect(fluentTheme()).toBe('dark');
    system.switchTo(false);
    expect(fluentTheme()).toBe('light');
  });

  it('builds both themes from the brand ramp with the system font stack', () => {
    for (const theme of [LIGHT_THEME, DARK_THEME]) {
      expect(theme.fontFamilyBase).toBe(THEME_FONT_FAMILY);
    }
    expect(LIGHT_THEME.colorBrandBackground).toBe(BRAND_RAMP[80]);
  });
});
