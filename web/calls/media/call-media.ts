// The call-media part of the client: loaded on a window's first call, with the media room of
// this build (the LiveKit client, or the scripted room of end-to-end and demo builds).
import { callRoomProvider } from '@tavlo/call-room';
import type { CallMediaSnapshot } from './call-media-snapshot';
import { LiveKitCallMedia } from './live-kit-call-media';

export { CallControlButton, type CallControlButtonProps } from './call-control-button';
export {
  CallDevicePanel,
  DEVICE_PANEL_TEXTS,
  type CallDevicePanelProps,
} from './call-device-panel';
export {
  CallMediaElement,
  shouldLetterbox,
  type CallMediaElementProps,
} from './call-media-element';
export {
  INITIAL_CALL_MEDIA_SNAPSHOT,
  worstConnectionQuality,
  type CallConnection,
  type CallMediaSnapshot,
  type CallParticipant,
} from './call-media-snapshot';
export { CallQualityBadge, CALL_QUALITY_TEXTS } from './call-quality-badge';
export {
  CallDeviceError,
  prepareCallDevices,
  tryStartCallAudio,
  type PreparedDevices,
} from './call-devices';
export { callRoomOptions } from './call-room-options';
export type { CallDeviceKind, CallQuality, CallRoomTrack } from './call-room-port';
export { LiveKitCallMedia, type CallMediaChoices } from './live-kit-call-media';

/** A call's media room in this build. */
export function createCallMedia(
  onChange: (snapshot: CallMediaSnapshot) => void,
  onUnexpectedDisconnect: () => void,
): LiveKitCallMedia {
  return new LiveKitCallMedia(onChange, onUnexpectedDisconnect, callRoomProvider);
}
