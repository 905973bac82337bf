// The room, capture and publishing settings of every call, as the LiveKit client takes them,
// built from the library's named presets (video h1080, h216, h540; screen share h1080fps15,
// h360fps3, h720fps5; audio "music").
import {
  AudioPresets,
  ScreenSharePresets,
  VideoPresets,
  type RoomConnectOptions,
  type RoomOptions,
} from 'livekit-client';
import type {
  AudioCapture,
  CallRoomConnectOptions,
  ScreenShareCapture,
  VideoCapture,
} from './call-room-port';

export const AUDIO_CAPTURE_DEFAULTS: AudioCapture = {
  autoGainControl: true,
  channelCount: 1,
  echoCancellation: true,
  noiseSuppression: true,
  sampleRate: 48_000,
};

export const VIDEO_CAPTURE_DEFAULTS: VideoCapture = {
  frameRate: { ideal: 30, max: 30 },
  resolution: { width: 1920, height: 1080, frameRate: 30, aspectRatio: 16 / 9 },
};

/** The same capture as browser constraints, for opening a device directly. */
export function videoConstraints(capture: VideoCapture): MediaTrackConstraints {
  const { width, height, aspectRatio } = capture.resolution;
  return { frameRate: { ...capture.frameRate }, width, height, aspectRatio };
}

export function callRoomOptions(): RoomOptions {
  return {
    adaptiveStream: { pixelDensity: 'screen' },
    dynacast: true,
    disconnectOnPageLeave: true,
    audioCaptureDefaults: { ...AUDIO_CAPTURE_DEFAULTS },
    videoCaptureDefaults: {
      frameRate: { ...VIDEO_CAPTURE_DEFAULTS.frameRate },
      resolution: { ...VIDEO_CAPTURE_DEFAULTS.resolution },
    },
    publishDefaults: {
      audioPreset: AudioPresets.music,
      dtx: true,
      red: true,
      forceStereo: false,
      simulcast: true,
      videoCodec: 'vp8',
      videoEncoding: VideoPresets.h1080.encoding,
      videoSimulcastLayers: [VideoPresets.h216, VideoPresets.h540],
      screenShareEncoding: ScreenSharePresets.h1080fps15.encoding,
      screenShareSimulcastLayers: [ScreenSharePresets.h360fps3, ScreenSharePresets.h720fps5],
    },
  };
}

export const CALL_CONNECT_OPTIONS = {
  autoSubscribe: true,
  maxRetries: 3,
  peerConnectionTimeout: 20_000,
  websocketTimeout: 15_000,
} as const satisfies CallRoomConnectOptions & RoomConnectOptions;
export const SCREEN_SHARE_CAPTURE: ScreenShareCapture = {
  audio: false,
  video: { displaySurface: 'monitor' },
  contentHint: 'detail',
  surfaceSwitching: 'include',
  systemAudio: 'exclude',
};
