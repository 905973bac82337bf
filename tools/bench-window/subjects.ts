// What the window benchmark starts, each in its own isolated session: the program, the engine's
// own MiniBrowser on about:blank (with its default rendering, and with the program's rendering
// path on this machine), and the two floors built beside the program: a bare web view configured
// as the program configures its own, on about:blank and showing the static copy of the pairing
// screen.
export const KINDS = [
  'tavlo',
  'minibrowser',
  'minibrowserAsTavlo',
  'bareView',
  'staticCopy',
] as const;
export type Kind = (typeof KINDS)[number];

export function isKind(text: string | undefined): text is Kind {
  return KINDS.some((kind) => kind === text);
}

/** The first screen is complete once its QR code reads; a blank page once it holds still. */
export const showsQrCode = (kind: Kind): boolean => kind === 'tavlo' || kind === 'staticCopy';

/** The bare view on about:blank shows one flat colour: its picture holding still is all it draws. */
export const drawsNothing = (kind: Kind): boolean => kind === 'bareView';

/** Only the program signs in before its idle figures are taken. */
export const signsIn = (kind: Kind): boolean => kind === 'tavlo';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

/**
 * The engine's own switch for what the program chooses through its settings where it renders
 * without compositing: MiniBrowser takes no flag for the hardware acceleration policy.
 */
export const WITHOUT_COMPOSITING = { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } as const;

export interface Programs {
  readonly tavlo: string;
  readonly bareView: string;
  /** The static copy of the pairing screen, as a file:// address. */
  readonly staticCopyUrl: string;
  /** Whether the program renders without compositing on this machine (as the bare view says). */
  readonly withoutCompositing: boolean;
}

export function commandOf(
  kind: Kind,
  programs: Programs,
): { argv: string[]; environment: Record<string, string> } {
  switch (kind) {
    case 'tavlo':
      return { argv: [programs.tavlo], environment: {} };
    case 'minibrowser':
      return { argv: [MINIBROWSER, 'about:blank'], environment: {} };
    case 'minibrowserAsTavlo':
      return {
        argv: [MINIBROWSER, 'about:blank'],
        environment: programs.withoutCompositing ? { ...WITHOUT_COMPOSITING } : {},
      };
    case 'bareView':
      return { argv: [programs.bareView, 'about:blank'], environment: {} };
    case 'staticCopy':
      return { argv: [programs.bareView, programs.staticCopyUrl], environment: {} };
  }
}
