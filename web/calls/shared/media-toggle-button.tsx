// The media buttons both call screens draw (microphone, camera, screen sharing): each shows the
// room's state and asks the session to turn it the other way.
import { Mic, MicOff, MonitorUp, Video, VideoOff } from 'lucide-react';
import type { ReactNode } from 'react';
import { CallControlButton } from '../media/call-control-button';
import type { CallMediaSnapshot } from '../media/call-media-snapshot';
import type { PersonCallRoom } from './session-media';

interface MediaToggle {
  isOn(media: CallMediaSnapshot): boolean;
  icon(on: boolean): ReactNode;
  turn(room: PersonCallRoom, on: boolean): Promise<void>;
}

const TOGGLES = {
  microphone: {
    isOn: (media) => media.microphoneEnabled,
    icon: (on) => (on ? <Mic size={20} /> : <MicOff size={20} />),
    turn: (room, on) => room.setMicrophoneEnabled(on),
  },
  camera: {
    isOn: (media) => media.cameraEnabled,
    icon: (on) => (on ? <Video size={20} /> : <VideoOff size={20} />),
    turn: (room, on) => room.setCameraEnabled(on),
  },
  screen: {
    isOn: (media) => media.screenSharing,
    icon: () => <MonitorUp size={20} />,
    turn: (room, on) => room.setScreenSharing(on),
  },
} satisfies Record<string, MediaToggle>;

export interface MediaToggleButtonProps {
  readonly device: keyof typeof TOGGLES;
  readonly media: CallMediaSnapshot;
  readonly session: {
    mediaControl(action: (room: PersonCallRoom) => Promise<void>): Promise<void>;
  };
  readonly label: string;
  readonly caption: string;
  /** Shown pressed while the device is on, or while it is off (as a mute button is). */
  readonly pressedWhen: 'on' | 'off';
  readonly disabled: boolean;
}

export function MediaToggleButton({
  device,
  media,
  session,
  label,
  caption,
  pressedWhen,
  disabled,
}: MediaToggleButtonProps) {
  const toggle: MediaToggle = TOGGLES[device];
  const on = toggle.isOn(media);
  return (
    <CallControlButton
      label={label}
      caption={caption}
      icon={toggle.icon(on)}
      active={pressedWhen === 'on' ? on : !on}
      disabled={disabled}
      onClick={() => void session.mediaControl((room) => toggle.turn(room, !on))}
    />
  );
}
