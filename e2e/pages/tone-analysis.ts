// Reads notes back out of rendered audio: for one frequency, the signal is demodulated and
// smoothed by two moving averages whose lengths null the neighbouring notes of the patterns, so
// each note's envelope, onset, peak and exact frequency can be measured while others sound.

export interface NoteReading {
  /** ms where the linear attack began, extrapolated from its middle half. */
  readonly onsetMs: number;
  readonly peakGain: number;
  readonly frequency: number;
}

const NEIGHBOUR_SPACINGS_HZ = [152.66, 140.01];
const ATTACK_MS = 30;
const RELEASE_MS = 50;

function movingAverage(values: Float64Array, length: number): Float64Array {
  const out = new Float64Array(values.length);
  const half = Math.floor(length / 2);
  let sum = 0;
  for (let i = 0; i < values.length + half; i += 1) {
    if (i < values.length) sum += values[i] ?? 0;
    const leaving = i - length;
    if (leaving >= 0) sum -= values[leaving] ?? 0;
    const centre = i - half;
    if (centre >= 0 && centre < values.length) out[centre] = sum / length;
  }
  return out;
}

/** The complex amplitude of `frequency` over the whole signal (I, Q per sample). */
export function demodulate(
  samples: Float32Array,
  sampleRate: number,
  frequency: number,
  spacings: readonly number[] = NEIGHBOUR_SPACINGS_HZ,
): { re: Float64Array; im: Float64Array } {
  let re: Float64Array = new Float64Array(samples.length);
  let im: Float64Array = new Float64Array(samples.length);
  const step = (2 * Math.PI * frequency) / sampleRate;
  for (let i = 0; i < samples.length; i += 1) {
    const value = samples[i] ?? 0;
    re[i] = 2 * value * Math.cos(step * i);
    im[i] = -2 * value * Math.sin(step * i);
  }
  for (const spacing of spacings) {
    const length = Math.max(1, Math.round(sampleRate / spacing));
    re = movingAverage(re, length);
    im = movingAverage(im, length);
  }
  return { re, im };
}

/** Reads the note of `frequency` expected to begin near `nearMs` and to last `lengthMs`. */
export function readNote(
  samples: Float32Array,
  sampleRate: number,
  frequency: number,
  nearMs: number,
  lengthMs: number,
  spacings?: readonly number[],
): NoteReading {
  const { re, im } = demodulate(samples, sampleRate, frequency, spacings);
  const at = (ms: number) =>
    Math.min(samples.length - 1, Math.max(0, Math.round((ms * sampleRate) / 1000)));
  const envelope = (index: number) => Math.hypot(re[index] ?? 0, im[index] ?? 0);
  // The plateau: after the attack and the smoothing, before the release.
  const smoothingMs = (spacings ?? NEIGHBOUR_SPACINGS_HZ).reduce((sum, hz) => sum + 1000 / hz, 0);
  const plateauFrom = at(nearMs + ATTACK_MS + smoothingMs + 5);
  const plateauTo = at(nearMs + lengthMs - RELEASE_MS - smoothingMs - 5);
  const levels: number[] = [];
  for (let i = plateauFrom; i < plateauTo; i += 16) levels.push(envelope(i));
  levels.sort((a, b) => a - b);
  const peakGain = levels[Math.floor(levels.length / 2)] ?? 0;
  // Onset: the line through the 25 % and 75 % crossings of the attack, back to zero.
  const crossing = (fraction: number) => {
    for (let i = at(nearMs - 40); i < plateauFrom; i += 1) {
      if (envelope(i) >= fraction * peakGain) return (i * 1000) / sampleRate;
    }
    return Number.NaN;
  };
  const quarter = crossing(0.25);
  const threeQuarters = crossing(0.75);
  const onsetMs = quarter - 0.5 * (threeQuarters - quarter);
  // Frequency: how fast the phase turns on the plateau, unwrapped in small steps.
  let turned = 0;
  let last = Math.atan2(im[plateauFrom] ?? 0, re[plateauFrom] ?? 0);
  const stride = Math.round(sampleRate / 1000);
  for (let i = plateauFrom + stride; i < plateauTo; i += stride) {
    const phase = Math.atan2(im[i] ?? 0, re[i] ?? 0);
    let delta = phase - last;
    while (delta > Math.PI) delta -= 2 * Math.PI;
    while (delta < -Math.PI) delta += 2 * Math.PI;
    turned += delta;
    last = phase;
  }
  const seconds = (plateauTo - plateauFrom) / sampleRate;
  // A tone above the reference turns the demodulated phase forwards.
  return { onsetMs, peakGain, frequency: frequency + turned / (2 * Math.PI * seconds) };
}

/** The loudest sample in [fromMs, toMs). */
export function peakBetween(
  samples: Float32Array,
  sampleRate: number,
  fromMs: number,
  toMs: number,
): number {
  let peak = 0;
  const from = Math.round((fromMs * sampleRate) / 1000);
  const to = Math.min(samples.length, Math.round((toMs * sampleRate) / 1000));
  for (let i = from; i < to; i += 1) peak = Math.max(peak, Math.abs(samples[i] ?? 0));
  return peak;
}
