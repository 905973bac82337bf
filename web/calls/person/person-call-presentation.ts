// The call window's presentation while a one-to-one call runs in it: on top and fullscreen while it
// rings, fullscreen for a video call, windowed otherwise, and the fullscreen state as the window
// reports it.
import type { CallKind } from '../../service/types';
import type { CallPhase } from '../shared/call-texts';
import type { PersonCallWindowPort } from './person-call-ports';

/** The window's presentation while the controller runs in the call window. */
export type PresentationMode = 'windowed' | 'ringing' | 'immersive';

/** The presentation mode after a phase change (the kind is the call's). */
export function nextPresentationMode(
  mode: PresentationMode,
  phase: CallPhase,
  kind: CallKind,
): PresentationMode {
  if (phase === 'incoming') return 'ringing';
  if (mode !== 'ringing') return mode;
  return kind === 'VIDEO' || phase === 'ended' ? 'immersive' : 'windowed';
}

function ignore(): undefined {
  return undefined;
}

export class PersonCallPresentation {
  private current: PresentationMode = 'windowed';
  private last: { phase: CallPhase; kind: CallKind } | null = null;

  /** `onFullscreen` hears the fullscreen state a mode leaves the window in. */
  constructor(
    private readonly port: PersonCallWindowPort | null,
    private readonly onFullscreen: (fullscreen: boolean) => void,
  ) {}

  get mode(): PresentationMode {
    return this.current;
  }

  /** Follows a change of phase or kind; the same pair again changes nothing. */
  follow(phase: CallPhase, kind: CallKind): void {
    if (this.port === null) return;
    const last = this.last;
    if (last !== null && last.phase === phase && last.kind === kind) return;
    this.last = { phase, kind };
    const next = nextPresentationMode(this.current, phase, kind);
    if (next !== this.current || next === 'ringing') void this.apply(next, false);
  }

  async apply(mode: PresentationMode, force: boolean): Promise<void> {
    const port = this.port;
    if (port === null) return;
    if (!force && mode === this.current && mode !== 'ringing') return;
    this.current = mode;
    const steps: (() => Promise<void>)[] =
      mode === 'ringing'
        ? [
            () => port.setAlwaysOnTop(true),
            () => port.setFullscreen(true),
            () => port.show(),
            () => port.unminimize(),
            () => port.focus(),
            () => port.requestAttention(),
          ]
        : mode === 'immersive'
          ? [() => port.setAlwaysOnTop(false)]
          : [() => port.setAlwaysOnTop(false), () => port.setFullscreen(false)];
    for (const step of steps) await step().catch(ignore);
    if (mode === 'ringing') this.onFullscreen(true);
    if (mode === 'windowed') this.onFullscreen(false);
  }

  /**
   * Follows the window's fullscreen state from its resize events, so the size button's label stays
   * true when the window manager or the user's keys change it. Returns the function that stops.
   */
  followFullscreen(onRead: (fullscreen: boolean) => void): () => void {
    const port = this.port;
    if (port === null) return () => undefined;
    let reads = 0;
    const read = () => {
      const asked = ++reads;
      port.isFullscreen().then((fullscreen) => {
        // Only the newest read counts: an older answer may describe an older size.
        if (asked === reads) onRead(fullscreen);
      }, ignore);
    };
    return port.onResized(read);
  }
}
