// The position slider of a voice or video message; the range is at least a second wide, so an
// unknown duration still gives a slider to draw.
import { positionText } from './media-geometry';

export interface MediaPositionSliderProps {
  readonly label: string;
  readonly elapsed: number;
  readonly duration: number | null;
  readonly disabled: boolean;
  readonly onSeek: (seconds: number) => void;
}

export function MediaPositionSlider({
  label,
  elapsed,
  duration,
  disabled,
  onSeek,
}: MediaPositionSliderProps) {
  const end = Math.max(duration ?? 0, 1);
  return (
    <input
      type="range"
      className="media-position"
      min={0}
      max={end}
      step={0.1}
      value={Math.min(elapsed, end)}
      aria-label={label}
      aria-valuetext={positionText(elapsed, duration)}
      disabled={disabled}
      onChange={(event) => {
        onSeek(Number(event.currentTarget.value));
      }}
    />
  );
}
