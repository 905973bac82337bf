// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { CallMediaSnapshot } from './call-media-snapshot';
import type { CallTrackSource } from './call-room-port';
import {
  ScriptedCallRoom,
  type CallRoomScript,
  type ScriptedMediaSource,
  type ScriptedRoomLink,
} from './scripted-call-room';
import { LiveKitCallMedia } from './live-kit-call-media';

const GRANT = { serverUrl: 'wss://rtc.stand-in.test/call-1', participantToken: 'call-1:u-aziz' };

interface FakeMediaOptions {
  /** Capture failures by source, as the browser names them. */
  readonly refuse?: Partial<Record<CallTrackSource, string>>;
  readonly devicesFail?: boolean;
}

const DEVICES = [
  { kind: 'audioinput', deviceId: 'mic-1', label: '' },
  { kind: 'audioinput', deviceId: 'mic-2', label: 'USB Mikrofon' },
  { kind: 'audiooutput', deviceId: 'out-1', label: 'Karnay' },
  { kind: 'videoinput', deviceId: 'cam-1', label: 'Kamera' },
] as unknown as MediaDeviceInfo[];

function fakeMedia(options: FakeMediaOptions = {}): ScriptedMediaSource {
  const track = (kind: string) => ({ kind, stop: () => undefined }) as unknown as MediaStreamTrack;
  return {
    capture: (source) => {
      const refusal = options.refuse?.[source];
      if (refusal !== undefined) return Promise.reject(new DOMException('refused', refusal));
      return Promise.resolve(track(source === 'microphone' ? 'audio' : 'video'));
    },
    synthetic: (kind) => track(kind),
    listDevices: () =>
      options.devicesFail === true
        ? Promise.reject(new Error('not allowed'))
        : Promise.resolve(DEVICES),
  };
}

const inMemoryLink: ScriptedRoomLink = { open: () => Promise.resolve(() => undefined) };

type Step =
  | { readonly script: CallRoomScript }
  | { readonly connect: { kind: 'AUDIO' | 'VIDEO'; camera: boolean; microphone?: boolean } }
  | { readonly do: (media: LiveKitCallMedia) => Promise<void> };

const connectAudio: Step = { connect: { kind: 'AUDIO', camera: false } };
const connectVideo: Step = { connect: { kind: 'VIDEO', camera: true } };
const peer = (identity: string, name = 'Dilnoza', metadata = ''): Step => ({
  script: { type: 'peer-joined', identity, name, metadata },
});
const script = (value: CallRoomScript): Step => ({ script: value });

async function run(steps: readonly Step[], options: FakeMediaOptions = {}) {
  const room = new ScriptedCallRoom(fakeMedia(options), inMemoryLink);
  const reports: CallMediaSnapshot[] = [];
  let unexpected = 0;
  const media = new LiveKitCallMedia(
    (snapshot) => reports.push(snapshot),
    () => (unexpected += 1),
    { createRoom: () => room, listDevices: () => fakeMedia(options).listDevices() },
  );
  let failure: unknown = null;
  for (const step of steps) {
    try {
      if ('script' in step) room.apply(step.script);
      else if ('connect' in step) {
        await media.connect(GRANT, step.connect.kind, step.connect.camera, {
          microphoneEnabled: step.connect.microphone ?? true,
        });
      } else await step.do(media);
    } catch (error) {
      failure = (error as { message?: unknown }).message;
    }
  }
  return { snapshot: media.current, reports, unexpected, failure };
}

describe('LiveKitCallMedia over the scripted room', () => {
  it.each<
    [string, Step[], Partial<CallMediaSnapshot> & Record<string, unknown>, FakeMediaOptions?]
  >([
    [
      'an audio call connects with the microphone on',
      [connectAudio],
      {
        connection: 'connected',
        localIdentity: 'u-aziz',
        microphoneEnabled: true,
        cameraEnabled: false,
        peerPresent: false,
        devices: DEVICES,
      },
    ],
    [
      'the microphone choice off joins muted',
      [{ connect: { kind: 'AUDIO', camera: false, microphone: false } }],
      { microphoneEnabled: false },
    ],
    ['a video call publishes the camera', [connectVideo], { cameraEnabled: true, notice: null }],
    [
      'a video call without a camera stays audio',
      [{ connect: { kind: 'VIDEO', camera: false } }],
      { cameraEnabled: false, notice: null },
    ],
    [
      'a refused camera goes on as audio with the notice',
      [connectVideo],
      {
        connection: 'connected',
        cameraEnabled: false,
        notice: 'Kamera uchun ruxsat berilmagan. Audio orqali davom etasiz.',
      },
      { refuse: { camera: 'NotAllowedError' } },
    ],
    [
      'the other party joins with microphone and camera',
      [
        connectAudio,
        peer('u-dilnoza'),
        script({ type: 'peer-track', identity: 'u-dilnoza', source: 'microphone', on: true }),
        script({ type: 'peer-track', identity: 'u-dilnoza', source: 'camera', on: true }),
      ],
      { peerPresent: true, remoteMicrophoneEnabled: true, remoteCameraEnabled: true },
    ],
    [
      'a muted camera of the other party drops its track',
      [
        connectAudio,
        peer('u-dilnoza'),
        script({ type: 'peer-track', identity: 'u-dilnoza', source: 'camera', on: true }),
        script({ type: 'peer-track', identity: 'u-dilnoza', source: 'camera', on: false }),
      ],
      { remoteCameraEnabled: false, remoteCameraTrack: null },
    ],
    [
      'the other party leaves',
      [connectAudio, peer('u-dilnoza'), script({ type: 'peer-left', identity: 'u-dilnoza' })],
      { peerPresent: false, remoteParticipants: [] },
    ],
    [
      'speakers are told apart',
      [connectAudio, peer('u-dilnoza'), script({ type: 'speaking', identities: ['u-dilnoza'] })],
      { localSpeaking: false, remoteSpeaking: true },
    ],
    [
      'the own voice is local speaking',
      [connectAudio, peer('u-dilnoza'), script({ type: 'speaking', identities: ['u-aziz'] })],
      { localSpeaking: true, remoteSpeaking: false },
    ],
    [
      'quality with no other participant is the own',
      [connectAudio, script({ type: 'quality', identity: null, quality: 'good' })],
      { quality: 'good' },
    ],
    [
      'quality with one other takes the worse',
      [
        connectAudio,
        peer('u-dilnoza'),
        script({ type: 'quality', identity: null, quality: 'excellent' }),
        script({ type: 'quality', identity: 'u-dilnoza', quality: 'poor' }),
      ],
      { quality: 'poor' },
    ],
    [
      'quality with two others is the own alone',
      [
        connectAudio,
        peer('u-dilnoza'),
        peer('u-bobur', 'Bobur'),
        script({ type: 'quality', identity: null, quality: 'excellent' }),
        script({ type: 'quality', identity: 'u-dilnoza', quality: 'lost' }),
      ],
      { quality: 'excellent' },
    ],
    [
      'metadata and names of the others',
      [
        connectAudio,
        peer('u-dilnoza', '', '{"avatarUrl":"https://cdn.tavlo.uz/d.png","isVerified":true}'),
        peer('u-bobur', 'Bobur', 'not json'),
      ],
      {
        remoteParticipants: [
          expect.objectContaining({
            identity: 'u-dilnoza',
            name: 'Ishtirokchi',
            avatarUrl: 'https://cdn.tavlo.uz/d.png',
            isVerified: true,
          }),
          expect.objectContaining({
            identity: 'u-bobur',
            name: 'Bobur',
            avatarUrl: null,
            profileStyle: null,
            isVerified: false,
          }),
        ],
      },
    ],
    [
      'a reconnection comes back and clears the notice',
      [
        connectAudio,
        script({ type: 'silence' }),
        script({ type: 'reconnecting' }),
        script({ type: 'reconnected' }),
      ],
      { connection: 'connected', notice: null },
    ],
    [
      'a signalling reconnection is shown as reconnecting',
      [connectAudio, script({ type: 'signal-reconnecting' })],
      { connection: 'reconnecting' },
    ],
    [
      'an unexpected disconnect is reported',
      [connectAudio, script({ type: 'disconnected' })],
      { connection: 'disconnected', unexpected: 1 },
    ],
    [
      'disconnect during a reconnection is not unexpected',
      [connectAudio, script({ type: 'reconnecting' }), { do: (media) => media.disconnect() }],
      { connection: 'idle', quality: 'unknown', unexpected: 0 },
    ],
    [
      'a disconnect before connecting is not unexpected',
      [script({ type: 'disconnected' })],
      { connection: 'disconnected', unexpected: 0 },
    ],
    [
      'a camera error during the call',
      [
        connectVideo,
        script({ type: 'device-error', kind: 'videoinput', name: 'NotReadableError' }),
      ],
      { notice: 'Kamera boshqa dastur tomonidan band' },
    ],
    [
      'a microphone error during the call',
      [connectAudio, script({ type: 'device-error', kind: 'audioinput', name: 'NotFoundError' })],
      { notice: 'Mikrofon topilmadi' },
    ],
    [
      'a silent microphone',
      [connectAudio, script({ type: 'silence' })],
      { notice: 'Mikrofondan ovoz kelmayapti. Qurilma va tizim sozlamalarini tekshiring.' },
    ],
    [
      'blocked playback, then resumed in a gesture',
      [
        script({ type: 'playback', allowed: false }),
        connectAudio,
        script({ type: 'playback', allowed: true }),
        { do: (media) => media.resumeAudio() },
      ],
      { audioPlaybackBlocked: false },
    ],
    [
      'playback stays blocked',
      [script({ type: 'playback', allowed: false }), connectAudio],
      { audioPlaybackBlocked: true },
    ],
    [
      'a device switch updates the active device',
      [connectAudio, { do: (media) => media.switchDevice('audioinput', 'mic-2') }],
      { activeMicrophoneId: 'mic-2', failure: null },
    ],
    [
      'a refused switch fails with its text',
      [connectAudio, { do: (media) => media.switchDevice('videoinput', 'cam-9') }],
      { activeCameraId: null, failure: "Qurilmani almashtirib bo'lmadi" },
    ],
    [
      'a device list that cannot be read',
      [connectAudio],
      { devices: [], notice: "Media qurilmalari ro'yxatini olib bo'lmadi" },
      { devicesFail: true },
    ],
    [
      'a refused microphone fails the connection',
      [connectAudio],
      { connection: 'connecting', failure: 'refused' },
      { refuse: { microphone: 'NotAllowedError' } },
    ],
    [
      'a screen share and its end',
      [connectAudio, { do: (media) => media.setScreenSharing(true) }],
      { screenSharing: true },
    ],
    [
      'a refused screen share reaches the caller',
      [connectAudio, { do: (media) => media.setScreenSharing(true) }],
      { screenSharing: false, failure: 'refused' },
      { refuse: { screen_share: 'NotAllowedError' } },
    ],
    [
      'turning the camera on later clears the notice',
      [connectAudio, script({ type: 'silence' }), { do: (media) => media.setCameraEnabled(true) }],
      { cameraEnabled: true, notice: null },
    ],
    [
      'muting the microphone',
      [connectAudio, { do: (media) => media.setMicrophoneEnabled(false) }],
      { microphoneEnabled: false },
    ],
  ])('%s', async (_, steps, expected, options) => {
    const { snapshot, unexpected, failure } = await run(steps, options);
    const { unexpected: wantUnexpected, failure: wantFailure, ...fields } = expected;
    expect(snapshot).toMatchObject(fields);
    if (wantUnexpected !== undefined) expect(unexpected).toBe(wantUnexpected);
    if (wantFailure !== undefined) expect(failure).toBe(wantFailure);
  });

  it('reports the initial snapshot after disconnect', async () => {
    const { reports } = await run([
      connectVideo,
      peer('u-dilnoza'),
      { do: (media) => media.disconnect() },
    ]);
    expect(reports.at(-1)).toMatchObject({
      connection: 'idle',
      peerPresent: false,
      remoteParticipants: [],
      microphoneEnabled: true,
      devices: [],
    });
  });

  it('reports connecting before the room answers', async () => {
    const { reports } = await run([connectAudio]);
    expect(reports[0]?.connection).toBe('connecting');
  });
});
