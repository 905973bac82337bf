// The Fluent UI themes. They style only the Fluent components (tooltips, menus, dialogs, buttons,
// spinners); everything else follows the stylesheet's own tokens, which share the brand hue.
import {
  createDarkTheme,
  createLightTheme,
  type BrandVariants,
  type Theme,
} from '@fluentui/react-components';

export const BRAND_RAMP: BrandVariants = {
  10: '#2b2b40',
  20: '#2f2f4a',
  30: '#333357',
  40: '#383966',
  50: '#3d3e78',
  60: '#444791',
  70: '#4f52b2',
  80: '#5b5fc7',
  90: '#7579eb',
  100: '#7f85f5',
  110: '#9299f7',
  120: '#aab1fa',
  130: '#b6bcfa',
  140: '#c5cbfa',
  150: '#dce0fa',
  160: '#e8ebfa',
};

export const THEME_FONT_FAMILY =
  '-apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, "Apple Color Emoji", "Segoe UI Emoji", sans-serif';

export const LIGHT_THEME: Theme = {
  ...createLightTheme(BRAND_RAMP),
  fontFamilyBase: THEME_FONT_FAMILY,
};

export const DARK_THEME: Theme = {
  ...createDarkTheme(BRAND_RAMP),
  fontFamilyBase: THEME_FONT_FAMILY,
};
