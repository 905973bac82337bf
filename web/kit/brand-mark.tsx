import { joinClassNames } from './join-class-names';

const TILE_COLOR = '#0B3B36';
const GLYPH_COLOR = '#F7F2E7';
const DOT_COLOR = '#F2B84B';

/** The glyph of the mark in its 1024-unit box: two stems, their bridge and the map pin. */
export function BrandMarkGlyph() {
  return (
    <>
      <g fill={GLYPH_COLOR}>
        <rect className="tavlo-mark-stem-left" x="264" y="268" width="120" height="488" rx="60" />
        <rect className="tavlo-mark-stem-right" x="640" y="268" width="120" height="488" rx="60" />
        <rect className="tavlo-mark-bridge" x="264" y="268" width="496" height="120" rx="60" />
      </g>
      <g className="tavlo-mark-pin">
        <path
          d="M512 664C466 600 398 532 398 420a114 114 0 0 1 228 0c0 112-68 180-114 244Z"
          fill={TILE_COLOR}
          stroke={GLYPH_COLOR}
          strokeWidth="28"
          strokeLinejoin="round"
        />
        <circle className="tavlo-mark-dot" cx="512" cy="420" r="46" fill={DOT_COLOR} />
      </g>
    </>
  );
}

export interface BrandMarkProps {
  readonly size?: number;
  /** Plays the start-up introduction of the mark's parts. */
  readonly animated?: boolean;
  /** The accessible name; without one the mark is decorative. */
  readonly label?: string;
  readonly className?: string;
}

export function BrandMark({ size = 24, animated = false, label, className }: BrandMarkProps) {
  const named = label !== undefined && label !== '';
  return (
    <svg
      className={joinClassNames('tavlo-mark', className)}
      viewBox="0 0 1024 1024"
      width={size}
      height={size}
      focusable="false"
      role={named ? 'img' : undefined}
      aria-label={named ? label : undefined}
      aria-hidden={named ? undefined : true}
      data-animated={animated ? '' : undefined}
    >
      <rect className="tavlo-mark-tile" width="1024" height="1024" rx="232" fill={TILE_COLOR} />
      <BrandMarkGlyph />
    </svg>
  );
}
