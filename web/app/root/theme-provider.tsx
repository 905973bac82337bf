import { FluentProvider } from '@fluentui/react-components';
import { useLayoutEffect, type ReactNode } from 'react';
import { applyColorMode, useColorMode, useResolvedTheme } from '../../kit/color-mode-store';
import { DARK_THEME, LIGHT_THEME } from './themes';
import './root.css';

/**
 * Ties the colour mode to both halves of the look: `data-theme` on the document for the
 * stylesheet, and the Fluent theme for the Fluent components. In "system" mode a change of the
 * system's appearance switches the Fluent theme at once; the stylesheet follows it by itself.
 */
export function ThemeProvider({ children }: { readonly children?: ReactNode }) {
  const colorMode = useColorMode();
  const theme = useResolvedTheme();

  // Before paint, so the first frame already has the chosen mode.
  useLayoutEffect(() => {
    applyColorMode(colorMode);
  }, [colorMode]);

  return (
    <FluentProvider theme={theme === 'dark' ? DARK_THEME : LIGHT_THEME} className="fluent-app-root">
      {children}
    </FluentProvider>
  );
}
