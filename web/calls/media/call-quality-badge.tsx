import { Tooltip } from '@fluentui/react-components';
import { Signal, SignalHigh, SignalLow, SignalMedium, WifiOff } from 'lucide-react';
import type { CallQuality } from './call-room-port';

export const CALL_QUALITY_TEXTS: Readonly<Record<CallQuality, string>> = {
  excellent: "Aloqa a'lo",
  good: 'Aloqa yaxshi',
  poor: 'Aloqa sust',
  lost: "Aloqa yo'q",
  unknown: 'Aloqa tekshirilmoqda',
};

const ICONS = {
  excellent: SignalHigh,
  good: SignalMedium,
  poor: SignalLow,
  lost: WifiOff,
  unknown: Signal,
} as const;

/** Shown while a one-to-one call is active. */
export function CallQualityBadge({ quality }: { readonly quality: CallQuality }) {
  const text = CALL_QUALITY_TEXTS[quality];
  const Icon = ICONS[quality];
  return (
    <Tooltip content={text} relationship="description" withArrow>
      <span className={`call-quality-badge call-quality-${quality}`} role="status" tabIndex={0}>
        <Icon aria-hidden="true" size={16} />
        <span>{text}</span>
      </span>
    </Tooltip>
  );
}
