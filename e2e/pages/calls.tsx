// The call sounds and the call media room in Chromium: the real tone generator rendered offline,
// and the media room over the scripted room with Chromium's fake devices, drawn with the call
// screen's device panel, media elements and quality badge.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { personCallRequestStore } from '../../web/calls';
import {
  CallToneGenerator,
  callTones,
  type CueKind,
  type LoopingToneKind,
  type ToneAudioContext,
  type ToneTimers,
} from '../../web/calls/shared/call-tones';
import { CallDevicePanel } from '../../web/calls/media/call-device-panel';
import { prepareCallDevices } from '../../web/calls/media/call-devices';
import { CallMediaElement } from '../../web/calls/media/call-media-element';
import type { CallMediaSnapshot } from '../../web/calls/media/call-media-snapshot';
import { CallQualityBadge } from '../../web/calls/media/call-quality-badge';
import type { CallRoomProvider } from '../../web/calls/media/call-room-port';
import { callRoomProvider as liveKitProvider } from '../../web/calls/media/live-kit-room';
import { LiveKitCallMedia } from '../../web/calls/media/live-kit-call-media';
import { ScriptedCallRoom, type CallRoomScript } from '../../web/calls/media/scripted-call-room';
import {
  browserMedia,
  callRoomProvider as standInRoomProvider,
} from '../../web/calls/media/scripted-room-in-browser';
import type { UserSummary } from '../../web/service/types';
import '../../web/styles/index.css';
import { peakBetween, readNote, type NoteReading } from './tone-analysis';

const SAMPLE_RATE = 48_000;

/** One step of a tone scenario at a time in ms: a generator call. */
export type ToneStep =
  | { readonly atMs: number; readonly start: LoopingToneKind }
  | { readonly atMs: number; readonly notify: CueKind }
  | { readonly atMs: number; readonly stop: true };

/** Timers on the rendering's clock, fired at its suspend points. */
class RenderClockTimers implements ToneTimers {
  nowMs = 0;
  private nextId = 1;
  readonly timers = new Map<number, { dueMs: number; run: () => void; everyMs: number | null }>();
  setTimeout(run: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { dueMs: this.nowMs + ms, run, everyMs: null });
    return id;
  }
  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }
  setInterval(run: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { dueMs: this.nowMs + ms, run, everyMs: ms });
    return id;
  }
  clearInterval(handle: unknown): void {
    this.timers.delete(handle as number);
  }
  nextDue(): number | null {
    let next: number | null = null;
    for (const timer of this.timers.values())
      if (next === null || timer.dueMs < next) next = timer.dueMs;
    return next;
  }
  /** Fires every timer due by `ms`, in order, timers they set included. */
  fireUntil(ms: number): void {
    for (;;) {
      let found: [number, { dueMs: number; run: () => void; everyMs: number | null }] | null = null;
      for (const entry of this.timers)
        if (entry[1].dueMs <= ms && (found === null || entry[1].dueMs < found[1].dueMs))
          found = entry;
      if (found === null) return;
      const [id, timer] = found;
      this.nowMs = timer.dueMs;
      if (timer.everyMs === null) this.timers.delete(id);
      else timer.dueMs += timer.everyMs;
      timer.run();
    }
  }
}

/** Renders a scenario of the real generator into samples. */
async function renderTones(steps: readonly ToneStep[], lengthMs: number): Promise<Float32Array> {
  const offline = new OfflineAudioContext(
    1,
    Math.round((lengthMs * SAMPLE_RATE) / 1000),
    SAMPLE_RATE,
  );
  const timers = new RenderClockTimers();
  const context: ToneAudioContext = {
    get state() {
      return 'running' as const;
    },
    get currentTime() {
      return offline.currentTime;
    },
    destination: offline.destination,
    resume: () => Promise.resolve(),
    createOscillator: () => offline.createOscillator(),
    createGain: () => offline.createGain(),
  };
  const tones = new CallToneGenerator(() => context, timers);
  tones.prime();
  for (const step of steps) {
    timers.setTimeout(() => {
      if ('start' in step) tones.start(step.start);
      else if ('notify' in step) tones.notify(step.notify);
      else tones.stop();
    }, step.atMs);
  }
  const quantumMs = (128 * 1000) / SAMPLE_RATE;
  const frameOf = (ms: number) => Math.floor(ms / quantumMs);
  // Timers due at the very start run before rendering; the others at suspend points.
  timers.fireUntil(0);
  let scheduledFrame = 0;
  const scheduleNext = () => {
    const due = timers.nextDue();
    if (due === null || due >= lengthMs) return;
    // Timers inside one render quantum share its suspend point.
    const frame = Math.max(frameOf(due), scheduledFrame + 1);
    scheduledFrame = frame;
    void offline.suspend((frame * quantumMs) / 1000).then(() => {
      timers.fireUntil(Math.max(due, frame * quantumMs));
      scheduleNext();
      void offline.resume();
    });
  };
  scheduleNext();
  const buffer = await offline.startRendering();
  return buffer.getChannelData(0);
}

export interface ExpectedNote {
  readonly frequency: number;
  readonly nearMs: number;
  readonly lengthMs: number;
  readonly spacings?: readonly number[];
}

/** Renders a scenario and reads the given notes and the loudest samples in the given spans. */
async function measureTones(
  steps: readonly ToneStep[],
  lengthMs: number,
  notes: readonly ExpectedNote[],
  spans: readonly (readonly [number, number])[],
): Promise<{ notes: NoteReading[]; peaks: number[] }> {
  const samples = await renderTones(steps, lengthMs);
  return {
    notes: notes.map((note) =>
      readNote(samples, SAMPLE_RATE, note.frequency, note.nearMs, note.lengthMs, note.spacings),
    ),
    peaks: spans.map(([from, to]) => peakBetween(samples, SAMPLE_RATE, from, to)),
  };
}

// The media room, over the scripted room with an in-page script and Chromium's fake devices.
let room: ScriptedCallRoom | null = null;
let media: LiveKitCallMedia | null = null;
const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');
const root = createRoot(container);
let notice: string | null = null;
let snapshotNow: CallMediaSnapshot | null = null;
let redraw: () => void = () => undefined;

function CallStage({ video }: { readonly video: boolean }) {
  const [, setTick] = useState(0);
  useEffect(() => {
    redraw = () => {
      setTick((tick) => tick + 1);
    };
  }, []);
  const snapshot = snapshotNow;
  const current = media;
  if (snapshot === null || current === null) return null;
  const remoteMain = snapshot.remoteScreenTrack ?? snapshot.remoteCameraTrack;
  return (
    <div className="call-harness">
      <CallQualityBadge quality={snapshot.quality} />
      {/* Only the device panel's own failure: the room's notice is the call screens' to show. */}
      {notice !== null && <p role="alert">{notice}</p>}
      <div className="call-harness-stage" style={{ width: 640, height: 360 }}>
        <CallMediaElement
          track={remoteMain}
          kind="video"
          main
          screenShare={snapshot.remoteScreenTrack !== null}
          label="Suhbatdosh videosi"
          className="call-harness-remote"
        />
      </div>
      <CallMediaElement
        track={snapshot.localCameraTrack}
        kind="video"
        muted
        label="Sizning videongiz"
      />
      <CallMediaElement track={snapshot.remoteAudioTrack} kind="audio" />
      <CallDevicePanel
        devices={snapshot.devices}
        activeMicrophoneId={snapshot.activeMicrophoneId}
        activeSpeakerId={snapshot.activeSpeakerId}
        activeCameraId={snapshot.activeCameraId}
        video={video}
        onSwitch={(kind, deviceId) => current.switchDevice(kind, deviceId)}
        onFailure={(text) => {
          notice = text;
          redraw();
        }}
        onClose={() => undefined}
      />
    </div>
  );
}

const linkOfPage = {
  open: () => Promise.resolve(() => undefined),
};

async function joinCall(
  kind: 'AUDIO' | 'VIDEO',
  refuseCamera: boolean,
): Promise<CallMediaSnapshot> {
  await media?.disconnect();
  notice = null;
  const source = refuseCamera
    ? {
        ...browserMedia,
        capture: (...args: Parameters<typeof browserMedia.capture>) =>
          args[0] === 'camera'
            ? Promise.reject(new DOMException('Permission denied', 'NotAllowedError'))
            : browserMedia.capture(...args),
      }
    : browserMedia;
  const scripted = new ScriptedCallRoom(source, linkOfPage);
  room = scripted;
  const provider: CallRoomProvider = {
    createRoom: () => scripted,
    listDevices: () => source.listDevices(),
  };
  const created = new LiveKitCallMedia(
    (snapshot) => {
      snapshotNow = snapshot;
      redraw();
    },
    () => undefined,
    provider,
  );
  media = created;
  root.render(<CallStage video={kind === 'VIDEO'} />);
  await created.connect(
    { serverUrl: 'wss://call-room.test', participantToken: 'call-1:u-aziz' },
    kind,
    true,
  );
  return created.current;
}

function script(value: CallRoomScript): void {
  room?.apply(value);
}

/** The real adapter against a grant at `serverUrl`: the library's failure text, or null. */
async function connectWithLiveKit(serverUrl: string): Promise<string | null> {
  const real = new LiveKitCallMedia(
    () => undefined,
    () => undefined,
    liveKitProvider,
  );
  try {
    await real.connect({ serverUrl, participantToken: 'token' }, 'AUDIO', false);
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  } finally {
    await real.disconnect().catch(() => undefined);
  }
}

// Members of the stand-in's rooms, by name, each a call media of its own in this page.
const standInMembers = new Map<string, LiveKitCallMedia>();

/** Joins the stand-in's room of a grant as one member; answers the snapshot or the failure. */
async function joinStandInRoom(
  name: string,
  grant: { serverUrl: string; participantToken: string },
): Promise<CallMediaSnapshot | string> {
  const member = new LiveKitCallMedia(
    () => undefined,
    () => undefined,
    standInRoomProvider,
  );
  standInMembers.set(name, member);
  try {
    await member.connect(grant, 'AUDIO', false);
    return member.current;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

function standInSnapshot(name: string): CallMediaSnapshot | null {
  return standInMembers.get(name)?.current ?? null;
}

async function leaveStandInRoom(name: string): Promise<void> {
  await standInMembers.get(name)?.disconnect();
  standInMembers.delete(name);
}

/** Writes a call request from a click, as a call button does; answers the tone context's state. */
function placeCallFromClick(): void {
  personCallRequestStore
    .getState()
    .start(
      'u-dilnoza',
      { id: 'u-dilnoza', displayName: 'Dilnoza Karimova' } as unknown as UserSummary,
      'AUDIO',
    );
}

/** The window generator's context state, and whether an incoming melody makes oscillators. */
function windowToneState(): string {
  const probe = callTones as unknown as { context: AudioContext | null };
  return probe.context?.state ?? 'none';
}

const harness = {
  measureTones,
  joinCall,
  script,
  snapshot: () => snapshotNow,
  prepareCallDevices,
  connectWithLiveKit,
  placeCallFromClick,
  windowToneState,
  joinStandInRoom,
  standInSnapshot,
  leaveStandInRoom,
};
export type CallsHarness = typeof harness;

declare global {
  interface Window {
    tavloCalls?: CallsHarness;
  }
}
window.tavloCalls = harness;

const button = document.createElement('button');
button.type = 'button';
button.textContent = "Qo'ng'iroq qilish";
button.id = 'place-call';
button.addEventListener('click', placeCallFromClick);
document.body.prepend(button);
