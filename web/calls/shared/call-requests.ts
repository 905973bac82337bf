// The two stores through which any screen asks for a call. A screen only writes a request; the
// call window manager, the group-call launcher and the call controllers take it. Each request
// gets a fresh token so a consumer acts on each one once, however often it sees it.
import { create } from 'zustand';
import type { CallKind, UserSummary } from '../../service/types';
import { callTones } from './call-tones';

export interface PersonCallRequest {
  readonly calleeId: string;
  readonly peer: UserSummary;
  readonly kind: CallKind;
  /** Also the idempotency key of the start-call request. */
  readonly token: string;
}

export type GroupCallRequest =
  | {
      readonly action: 'start';
      readonly conversationId: string;
      readonly name: string;
      readonly kind: CallKind;
      readonly token: string;
    }
  | {
      readonly action: 'join';
      readonly conversationId: string;
      readonly name: string;
      readonly callId: string;
      readonly kind: CallKind;
      readonly token: string;
    };

interface PersonCallRequestState {
  readonly request: PersonCallRequest | null;
  start(calleeId: string, peer: UserSummary, kind: CallKind): void;
  consume(): void;
}

interface GroupCallRequestState {
  readonly request: GroupCallRequest | null;
  start(conversationId: string, name: string, kind: CallKind): void;
  join(conversationId: string, name: string, callId: string, kind: CallKind): void;
  consume(): void;
}

// Inside the user's click, so that the call's tones may sound later; never fails the request.
function primeTones(): void {
  try {
    callTones.prime();
  } catch {
    // No audio: the request still stands.
  }
}

export const personCallRequestStore = create<PersonCallRequestState>()((set) => ({
  request: null,
  start: (calleeId, peer, kind) => {
    primeTones();
    set({ request: { calleeId, peer, kind, token: crypto.randomUUID() } });
  },
  consume: () => {
    set({ request: null });
  },
}));

export const groupCallRequestStore = create<GroupCallRequestState>()((set) => ({
  request: null,
  start: (conversationId, name, kind) => {
    primeTones();
    set({
      request: { action: 'start', conversationId, name, kind, token: crypto.randomUUID() },
    });
  },
  join: (conversationId, name, callId, kind) => {
    primeTones();
    set({
      request: { action: 'join', conversationId, name, callId, kind, token: crypto.randomUUID() },
    });
  },
  consume: () => {
    set({ request: null });
  },
}));
