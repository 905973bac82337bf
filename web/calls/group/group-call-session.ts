// The group call without its view: the lobby, joining or starting, the media room, keep-alive,
// hands, leaving and ending for everyone. Everything outside itself comes in through
// `GroupCallPorts`, so tests drive it with fakes and a fake clock.
import type { GroupCallActionWord } from '../../service/endpoints/calls';
import { SnapshotStore } from '../../kit/snapshot-store';
import type { CallKind, GroupCall, GroupCallWithMedia } from '../../service/types';
import { refusedByService } from '../../service/write-outcome';
import { keepHeldDevices, type CallHoldPort } from '../shared/call-hold';
import type { GroupCallRequest } from '../shared/call-requests';
import type { CueKind } from '../shared/call-tones';
import { settleWithin } from '../shared/call-window';
import type { PersonCallMedia, PersonCallRoom } from '../shared/session-media';
import type { CallMediaSnapshot } from '../media/call-media-snapshot';
import type { HeldGroupCall } from './group-call-hold';

export const GROUP_HEARTBEAT_MS = 15_000;
export const GROUP_LEAVE_LIMIT_MS = 2_000;
export const GROUP_CLOSE_LIMIT_MS = 3_500;
/** Heartbeat refusals that mean the viewer is no longer in the call. */
const LEAVING_STATUSES: ReadonlySet<number> = new Set([403, 404, 409]);

export const GROUP_CALL_TEXTS = {
  disconnected: "Aloqa uzildi. Chiqib qayta qo'shiling.",
  heartbeatFailed: "Qo'ng'iroqni tekshirib bo'lmadi. Aloqani tekshiring.",
  previewMissing: "Kamera ko'rinishi mavjud emas. Audio orqali davom etishingiz mumkin.",
} as const;

export interface GroupCallPorts {
  startGroupCall(conversationId: string, kind: CallKind): Promise<GroupCallWithMedia>;
  joinGroupCall(callId: string): Promise<GroupCallWithMedia>;
  /** The conversation's running call, or null when there is none. */
  findGroupCall(conversationId: string): Promise<GroupCall | null>;
  /** The viewer's identity among a call's participants, or null when not known. */
  viewerId(): string | null;
  sendGroupCallAction(callId: string, action: GroupCallActionWord): Promise<GroupCall>;
  setGroupCallHandRaised(callId: string, raised: boolean): Promise<GroupCall>;
  loadMedia(): Promise<PersonCallMedia>;
  notifyCue(kind: CueKind): void;
  /** Invalidates the conversation header's view of its running call. */
  invalidateGroupCall(conversationId: string): void;
  /** The group-call window's hold on its call, kept across its page's restarts; none in a page. */
  hold: CallHoldPort<HeldGroupCall> | null;
  /** The finish action (the window destroys itself); none in a page. Replaceable later. */
  onFinished: (() => void) | null;
  errorMessage(failure: unknown): string;
  /** The failure's HTTP status when it is the service's refusal, else null. */
  statusOf(failure: unknown): number | null;
}

export interface GroupCallState {
  readonly call: GroupCall | null;
  readonly name: string;
  readonly lobby: GroupCallRequest | null;
  readonly lobbyMicrophone: boolean;
  readonly lobbyCamera: boolean;
  readonly media: CallMediaSnapshot;
  readonly busy: boolean;
  readonly error: string | null;
  readonly minimized: boolean;
  readonly devicesOpen: boolean;
  readonly hasRoom: boolean;
}

export function initialGroupCallState(media: CallMediaSnapshot): GroupCallState {
  return {
    call: null,
    name: '',
    lobby: null,
    lobbyMicrophone: true,
    lobbyCamera: true,
    media,
    busy: false,
    error: null,
    minimized: false,
    devicesOpen: false,
    hasRoom: false,
  };
}

function ignore(): undefined {
  return undefined;
}

export class GroupCallSession {
  private readonly store: SnapshotStore<GroupCallState>;
  private room: PersonCallRoom | null = null;
  private generation = 0;
  private finished = false;
  private finishCalled = false;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  private leaving: Promise<void> | null = null;
  private finishAction: (() => void) | null;
  /** The call the page came back to was shared a screen in: the return asks for it again. */
  private shareOnReturn = false;
  /**
   * The conversation of a start or join not answered: the service may count the viewer in its
   * call, which the client never learned. Giving up looks that call up and leaves it.
   */
  private unanswered: string | null = null;
  /** Calls a leave or end was sent for: a join overtaken meanwhile leaves them no second time. */
  private readonly leftCalls = new Set<string>();

  constructor(
    private readonly ports: GroupCallPorts,
    private readonly initialMedia: CallMediaSnapshot,
  ) {
    this.store = new SnapshotStore(initialGroupCallState(initialMedia));
    this.finishAction = ports.onFinished;
  }

  /** The view's latest finish action. */
  setFinishAction(action: (() => void) | null): void {
    this.finishAction = action;
  }

  readonly snapshot = (): GroupCallState => this.store.current;

  readonly subscribe = (watcher: () => void): (() => void) => this.store.subscribe(watcher);

  private get state(): GroupCallState {
    return this.store.current;
  }

  /** Opens the lobby with the request when nothing else runs; otherwise drops it. */
  takeRequest(request: GroupCallRequest): void {
    if (this.state.call !== null || this.room !== null || this.state.lobby !== null) return;
    this.finished = false;
    this.finishCalled = false;
    const held = this.ports.hold?.read() ?? null;
    if (held !== null) {
      // The page came back after its engine process ended: into the call the window was in, with
      // the same devices and no lobby, never a second start.
      const { conversationId, name, kind, token } = request;
      this.update({
        lobby: { action: 'join', conversationId, name, kind, token, callId: held.callId },
        name,
        error: null,
        minimized: false,
        lobbyMicrophone: held.microphoneEnabled,
        lobbyCamera: held.cameraEnabled,
      });
      this.shareOnReturn = held.screenSharing === true;
      void this.join(true);
      return;
    }
    this.update({
      lobby: request,
      name: request.name,
      error: null,
      minimized: false,
      lobbyMicrophone: true,
      lobbyCamera: request.kind === 'VIDEO',
    });
  }

  setLobbyMicrophone(on: boolean): void {
    this.update({ lobbyMicrophone: on });
  }

  setLobbyCamera(on: boolean): void {
    this.update({ lobbyCamera: on });
  }

  setError(text: string | null): void {
    this.update({ error: text });
  }

  setMinimized(on: boolean): void {
    this.update({ minimized: on, devicesOpen: false });
  }

  setDevicesOpen(on: boolean): void {
    this.update({ devicesOpen: on });
  }

  /**
   * "Qo'ng'iroqni boshlash" or "Qo'shilish"; `returning` when the page came back to the call its
   * window held. A return that fails finishes the window: the main window, which knows the call,
   * leaves it at the service and says so.
   */
  async join(returning = false): Promise<void> {
    const lobby = this.state.lobby;
    if (lobby === null || this.state.busy) return;
    const generation = ++this.generation;
    const { lobbyMicrophone, lobbyCamera } = this.state;
    this.update({ busy: true, error: null, lobby: null });
    let obtained: GroupCall | null = null;
    try {
      const media = await this.ports.loadMedia();
      const prepared = await media.prepareCallDevices(
        lobbyCamera ? lobby.kind : 'AUDIO',
        lobbyMicrophone,
      );
      // Until its answer comes, the service may count the viewer in. Started or joined again, it
      // answers with the call it runs, the viewer in it once.
      this.unanswered = lobby.conversationId;
      let answer: GroupCallWithMedia;
      try {
        answer =
          lobby.action === 'start'
            ? await this.ports.startGroupCall(lobby.conversationId, lobby.kind)
            : await this.ports.joinGroupCall(lobby.callId);
      } catch (failure) {
        if (refusedByService(failure) && generation === this.generation) this.unanswered = null;
        throw failure;
      }
      if (generation === this.generation) this.unanswered = null;
      if (generation !== this.generation) {
        this.leaveOnce(answer.call.id);
        return;
      }
      obtained = answer.call;
      this.ports.hold?.hold({
        callId: answer.call.id,
        microphoneEnabled: lobbyMicrophone,
        cameraEnabled: lobbyCamera,
      });
      this.storeCall(answer.call);
      const room = media.createRoom(
        (snapshot) => {
          if (this.room !== room) return;
          this.update({ media: snapshot });
          // What the user turns on or off is what a page that comes back joins with.
          keepHeldDevices(this.ports.hold, this.state.call?.id ?? null, snapshot);
        },
        () => {
          if (this.room === room) this.update({ error: GROUP_CALL_TEXTS.disconnected });
        },
      );
      this.room = room;
      this.update({ hasRoom: true });
      await room.connect(answer.media, answer.call.kind, prepared.cameraAvailable, {
        microphoneEnabled: lobbyMicrophone,
        cameraEnabled: lobbyCamera,
      });
      if (generation !== this.generation) {
        await room.disconnect().catch(ignore);
        this.leaveOnce(answer.call.id);
        return;
      }
      this.ports.notifyCue('joined');
      if (prepared.notice !== null) this.update({ error: prepared.notice });
    } catch (failure) {
      if (generation !== this.generation) return;
      this.update({ error: this.ports.errorMessage(failure) });
      if (obtained !== null) {
        if (!returning) this.ports.sendGroupCallAction(obtained.id, 'leave').catch(ignore);
        this.stopHeartbeat();
        this.update({ call: null });
      }
      if (!returning) this.ports.hold?.release();
      const room = this.room;
      this.room = null;
      this.update({ hasRoom: false, media: this.initialMedia });
      await room?.disconnect().catch(ignore);
      if (returning) {
        this.finished = true;
        this.callFinish();
      }
    } finally {
      if (generation === this.generation) this.update({ busy: false });
    }
    const share = returning && this.shareOnReturn;
    this.shareOnReturn = false;
    // The platform shares a screen only once the user picked it: asked again here.
    if (share && generation === this.generation && this.room !== null) {
      await this.mediaControl((room) => room.setScreenSharing(true));
    }
  }

  /** "Chiqish", "Bekor qilish", "Yopish": leaves the call (if any) and finishes. */
  leave(): Promise<void> {
    this.leaving ??= this.finishCall(false).finally(() => {
      this.leaving = null;
    });
    return this.leaving;
  }

  /** "Hamma uchun yakunlash": ends the call for everyone; a refusal keeps the viewer in it. */
  endForEveryone(): Promise<void> {
    return this.finishCall(true);
  }

  /**
   * The window's close request: true when it is held (the first one, before the call finished);
   * the session then leaves and finishes within the close limit.
   */
  handleCloseRequest(): boolean {
    if (this.finished) return false;
    this.finished = true;
    void settleWithin(this.leave(), GROUP_CLOSE_LIMIT_MS).then(() => {
      this.callFinish();
    });
    return true;
  }

  /**
   * The program quits: the viewer leaves as a close would leave, the start or join left
   * unanswered included. Settles once the service has that, or after the close-request wait of
   * the one-to-one window, well within the shell's wait for the quit.
   */
  endOnQuit(): Promise<void> {
    this.finished = true;
    return settleWithin(this.leave());
  }

  /** "group-call.participants" and "group-call.ended": only for the current call. */
  onRealtime(payload: { readonly conversationId: string; readonly call: GroupCall }): void {
    const current = this.state.call;
    if (current === null) return;
    if (payload.conversationId !== current.conversationId || payload.call.id !== current.id) return;
    this.storeCall(payload.call);
    if (payload.call.status === 'ENDED') void this.leave();
  }

  async toggleHand(raised: boolean): Promise<void> {
    const call = this.state.call;
    if (call === null || this.state.busy) return;
    await this.control(async () => {
      const answer = await this.ports.setGroupCallHandRaised(call.id, !raised);
      if (this.state.call?.id === answer.id) this.storeCall(answer);
    });
  }

  /** A microphone, camera, screen or device control on the room. */
  async mediaControl(action: (room: PersonCallRoom) => Promise<void>): Promise<void> {
    const room = this.room;
    if (room === null || this.state.busy) return;
    await this.control(() => action(room));
  }

  async resumeAudio(): Promise<void> {
    await this.mediaControl((room) => room.resumeAudio());
  }

  dispose(): void {
    this.generation += 1;
    this.stopHeartbeat();
    const room = this.room;
    this.room = null;
    void room?.disconnect().catch(ignore);
  }

  // One control at a time: busy while it runs. A join, leave or unmount that comes meanwhile
  // takes a new generation, and then this control's end leaves the state to it.
  private async control(run: () => Promise<void>): Promise<void> {
    const generation = this.generation;
    this.update({ busy: true });
    try {
      await run();
      if (generation === this.generation) this.update({ error: null });
    } catch (failure) {
      if (generation === this.generation) this.update({ error: this.ports.errorMessage(failure) });
    } finally {
      if (generation === this.generation) this.update({ busy: false });
    }
  }

  private async finishCall(forEveryone: boolean): Promise<void> {
    this.generation += 1;
    this.update({ busy: true });
    const call = this.state.call;
    if (call !== null && call.status === 'ACTIVE') {
      this.leftCalls.add(call.id);
      if (forEveryone) {
        try {
          await this.ports.sendGroupCallAction(call.id, 'end');
        } catch (failure) {
          this.update({ error: this.ports.errorMessage(failure), busy: false });
          return;
        }
      } else {
        await settleWithin(this.ports.sendGroupCallAction(call.id, 'leave'), GROUP_LEAVE_LIMIT_MS);
      }
    } else if (call === null && this.unanswered !== null) {
      await settleWithin(this.leaveUnanswered(this.unanswered), GROUP_LEAVE_LIMIT_MS);
    }
    this.stopHeartbeat();
    this.ports.hold?.release();
    const room = this.room;
    this.room = null;
    await room?.disconnect().catch(ignore);
    if (call !== null) this.ports.notifyCue('left');
    this.update({
      call: null,
      hasRoom: false,
      media: this.initialMedia,
      busy: false,
      devicesOpen: false,
      error: null,
      lobby: null,
    });
    this.finished = true;
    this.callFinish();
  }

  /** Leaves the conversation's running call if the viewer is counted in it. */
  private async leaveUnanswered(conversationId: string): Promise<void> {
    this.unanswered = null;
    const viewerId = this.ports.viewerId();
    const running = await this.ports.findGroupCall(conversationId).catch(() => null);
    if (running?.status !== 'ACTIVE' || viewerId === null) return;
    if (!running.participants.some((participant) => participant.identity === viewerId)) return;
    if (this.leftCalls.has(running.id)) return;
    this.leftCalls.add(running.id);
    await this.ports.sendGroupCallAction(running.id, 'leave').catch(ignore);
  }

  /** Leaves `callId` at the service unless a leave or end was already sent for it. */
  private leaveOnce(callId: string): void {
    if (this.leftCalls.has(callId)) return;
    this.leftCalls.add(callId);
    this.ports.sendGroupCallAction(callId, 'leave').catch(ignore);
  }

  private callFinish(): void {
    if (this.finishCalled) return;
    this.finishCalled = true;
    this.finishAction?.();
  }

  private storeCall(call: GroupCall): void {
    this.update({ call });
    this.ports.invalidateGroupCall(call.conversationId);
    if (call.status === 'ACTIVE') this.startHeartbeat();
    else this.stopHeartbeat();
  }

  private startHeartbeat(): void {
    if (this.heartbeat !== null) return;
    this.heartbeat = setInterval(() => {
      void this.beat();
    }, GROUP_HEARTBEAT_MS);
  }

  private stopHeartbeat(): void {
    if (this.heartbeat !== null) clearInterval(this.heartbeat);
    this.heartbeat = null;
  }

  private async beat(): Promise<void> {
    const call = this.state.call;
    if (call === null) return;
    try {
      const answer = await this.ports.sendGroupCallAction(call.id, 'heartbeat');
      if (this.state.call?.id !== answer.id) return;
      this.storeCall(answer);
      // A window that missed "group-call.ended" learns it here and does not stay in a dead call.
      if (answer.status === 'ENDED') void this.leave();
    } catch (failure) {
      if (this.state.call?.id !== call.id) return;
      const status = this.ports.statusOf(failure);
      if (status !== null && LEAVING_STATUSES.has(status)) void this.leave();
      else this.update({ error: GROUP_CALL_TEXTS.heartbeatFailed });
    }
  }

  private update(change: Partial<GroupCallState>): void {
    this.store.update(change);
  }
}
