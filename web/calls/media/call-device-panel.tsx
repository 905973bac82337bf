import { Tooltip } from '@fluentui/react-components';
import { Check, CircleDashed, Mic, Video, Volume2, X } from 'lucide-react';
import { useId, type ComponentType } from 'react';
import type { CallDeviceKind } from './call-room-port';

export const DEVICE_PANEL_TEXTS = {
  label: 'Audio va video qurilmalari',
  title: 'Qurilmalar',
  hint: "Qo'ng'iroq davomida almashtirish mumkin",
  close: 'Qurilmalarni yopish',
  closeTooltip: 'Yopish',
  systemDevice: 'Tizim qurilmasi',
} as const;

interface SelectorKind {
  readonly kind: CallDeviceKind;
  readonly word: string;
  readonly Icon: ComponentType<{ size?: number; 'aria-hidden'?: 'true' }>;
}

const MICROPHONE: SelectorKind = { kind: 'audioinput', word: 'Mikrofon', Icon: Mic };
const SPEAKER: SelectorKind = { kind: 'audiooutput', word: 'Karnay', Icon: Volume2 };
const CAMERA: SelectorKind = { kind: 'videoinput', word: 'Kamera', Icon: Video };

export interface DeviceEntry {
  readonly id: string;
  readonly label: string;
}

/** The devices of one kind by label; an unnamed one by the selector's word and its place. */
export function deviceEntries(
  devices: readonly Pick<MediaDeviceInfo, 'kind' | 'deviceId' | 'label'>[],
  kind: CallDeviceKind,
  word: string,
): DeviceEntry[] {
  return devices
    .filter((device) => device.kind === kind)
    .map((device, index) => ({
      id: device.deviceId,
      label: device.label === '' ? `${word} ${index + 1}` : device.label,
    }));
}

/** The active device when it is listed, else the first; null with none. */
export function selectedDevice(
  entries: readonly DeviceEntry[],
  activeId: string | null,
): string | null {
  if (activeId !== null && entries.some((entry) => entry.id === activeId)) return activeId;
  return entries[0]?.id ?? null;
}

export interface CallDevicePanelProps {
  readonly devices: readonly MediaDeviceInfo[];
  readonly activeMicrophoneId: string | null;
  readonly activeSpeakerId: string | null;
  readonly activeCameraId: string | null;
  readonly video: boolean;
  readonly onSwitch: (kind: CallDeviceKind, deviceId: string) => Promise<void>;
  /** A failed switch becomes the call screen's notice. */
  readonly onFailure: (text: string) => void;
  readonly onClose: () => void;
}

function DeviceSelector({
  selector,
  devices,
  activeId,
  onChoose,
}: {
  readonly selector: SelectorKind;
  readonly devices: CallDevicePanelProps['devices'];
  readonly activeId: string | null;
  readonly onChoose: (kind: CallDeviceKind, deviceId: string) => void;
}) {
  const id = useId();
  const entries = deviceEntries(devices, selector.kind, selector.word);
  const value = selectedDevice(entries, activeId);
  const { Icon } = selector;
  return (
    <div className="call-device-selector">
      <label htmlFor={id}>
        <Icon size={16} aria-hidden="true" />
        {selector.word}
      </label>
      <div className="call-device-choice">
        <select
          id={id}
          disabled={entries.length === 0}
          value={value ?? ''}
          onChange={(event) => {
            onChoose(selector.kind, event.target.value);
          }}
        >
          {entries.length === 0 ? (
            <option value="">{DEVICE_PANEL_TEXTS.systemDevice}</option>
          ) : (
            entries.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {entry.label}
              </option>
            ))
          )}
        </select>
        {value !== null ? (
          <Check className="call-device-chosen" size={16} aria-hidden="true" />
        ) : (
          <CircleDashed className="call-device-unchosen" size={16} aria-hidden="true" />
        )}
      </div>
    </div>
  );
}

export function CallDevicePanel(props: CallDevicePanelProps) {
  const { onSwitch, onFailure } = props;
  const choose = (kind: CallDeviceKind, deviceId: string) => {
    onSwitch(kind, deviceId).catch((error: unknown) => {
      onFailure(error instanceof Error ? error.message : String(error));
    });
  };
  const selectors: [SelectorKind, string | null][] = [
    [MICROPHONE, props.activeMicrophoneId],
    [SPEAKER, props.activeSpeakerId],
  ];
  if (props.video) selectors.push([CAMERA, props.activeCameraId]);
  return (
    <aside className="call-device-panel" aria-label={DEVICE_PANEL_TEXTS.label}>
      <header>
        <div>
          <h2>{DEVICE_PANEL_TEXTS.title}</h2>
          <p>{DEVICE_PANEL_TEXTS.hint}</p>
        </div>
        <Tooltip content={DEVICE_PANEL_TEXTS.closeTooltip} relationship="description" withArrow>
          <button
            type="button"
            className="icon-button icon-button-sm"
            aria-label={DEVICE_PANEL_TEXTS.close}
            onClick={props.onClose}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </Tooltip>
      </header>
      {selectors.map(([selector, activeId]) => (
        <DeviceSelector
          key={selector.kind}
          selector={selector}
          devices={props.devices}
          activeId={activeId}
          onChoose={choose}
        />
      ))}
    </aside>
  );
}
