// One mounted composer without its view: the draft restore and its delayed writes, the send
// through the scope's outbox, "Qayta urinish", "Tahrirlash", typing reports and the focus intent.
// Everything it reaches outside itself comes in through `ComposerPorts`, so tests drive it with
// fakes and a fake clock; the view reads its state through `subscribe` and `getSnapshot`.
import type { FormattedBody } from '../../conversation';
import { SnapshotStore } from '../../kit/snapshot-store';
import { refusedByService } from '../../service/write-outcome';
import type { MediaAsset } from '../../service/types';
import type { MessageFormat } from '../../service/types/message-format';
import type { Draft, OutboxItem } from '../drafts/composer-records';
import type { ComposerStore } from '../drafts/composer-store';
import {
  DRAFT_WRITE_DELAY_MS,
  DRAFT_WRITE_FAILED_TEXT,
  DRAFT_WRITE_MAX_WAIT_MS,
  EDIT_OPEN_FAILED_TEXT,
  maySend,
  RESTORE_FAILED_TEXT,
  SEND_WRITE_FAILED_TEXT,
  TYPING_REPORT_INTERVAL_MS,
} from './composer-rules';
import { type OutboxState, type ScopeOutbox, type SendOutcome } from './scope-outbox';

export type DraftStore = Pick<ComposerStore, 'loadDraft' | 'saveDraft' | 'deleteDraft'>;

export interface ComposerPorts {
  readonly store: DraftStore;
  readonly outbox: ScopeOutbox;
  normalize(content: FormattedBody): FormattedBody;
  sendTyping(conversationId: string): Promise<unknown>;
  newNonce(): string;
  now(): number;
  /** Whether focus is inside the composer box. */
  focusInside(): boolean;
  /** A draft write that failed once the composer was gone. */
  warn(text: string): void;
}

export interface ComposerScope {
  readonly conversationId: string;
  readonly threadRootId: string | null;
  readonly scope: string;
}

export interface ComposerState {
  readonly body: string;
  readonly format: MessageFormat | null;
  readonly media: readonly MediaAsset[];
  /** False while the draft is restored: nothing can be typed or sent before. */
  readonly ready: boolean;
  /** Raised at every restore: the editor starts anew from the restored text. */
  readonly restoreCount: number;
  /** The reply target: the given message's id, else the one a restore found. */
  readonly replyToId: string | null;
  readonly storageError: string | null;
  readonly outboxItem: OutboxItem | null;
  readonly outboxReadFailed: boolean;
  readonly sending: boolean;
  /** The failed send of the outbox item, while none runs. */
  readonly sendFailure: { readonly error: unknown } | null;
}

interface Local {
  readonly body: string;
  readonly format: MessageFormat | null;
  readonly media: readonly MediaAsset[];
  readonly ready: boolean;
  readonly restoreCount: number;
  readonly givenReplyId: string | null;
  readonly restoredReplyId: string | null;
  // The nonce of an unsent message taken back into the editor, while the editor holds that very
  // message: a changed text is a new message, which must not be answered with the first one.
  readonly carriedNonce: string | null;
  // What the carried nonce was sent with (see `sentContent`).
  readonly carriedContent: string | null;
  // Media that came back from a message sent before, which may hold them (kept with the draft).
  readonly sentMediaIds: readonly string[];
  readonly storageError: string | null;
}

/** The given message's id, else the one a restore found. */
function replyTarget(local: Local): string | null {
  return local.givenReplyId ?? local.restoredReplyId;
}

function keepsDraft(draft: Draft): boolean {
  return draft.body !== '' || draft.replyToId !== null || draft.media.length > 0;
}

export class ComposerSession {
  // Told when the reply target is dropped (after a completed send or by the user).
  private onReplyDropped: (() => void) | undefined = undefined;
  private local: Local;
  private outboxState: OutboxState;
  // What the last snapshot was built from.
  private published: { readonly local: Local; readonly outbox: OutboxState };
  private readonly store: SnapshotStore<ComposerState>;
  private attached = false;
  private stopOutbox: () => void = () => undefined;
  // The outbox item the last restore found (null: none); undefined before the first restore.
  private restoredWith: OutboxItem | null | undefined = undefined;
  private restoreGeneration = 0;
  private focusIntent = false;
  // "Tahrirlash" runs: its look-up may take a moment, and a second press must not repeat it.
  private editing = false;
  private pending: Draft | null = null;
  // When the oldest change not yet written was made.
  private unwrittenSince: number | null = null;
  private draftTimer: ReturnType<typeof setTimeout> | null = null;
  private lastTyping = 0;

  constructor(
    private readonly ports: ComposerPorts,
    private readonly where: ComposerScope,
    replyToId: string | null,
  ) {
    this.local = {
      body: '',
      format: null,
      media: [],
      ready: false,
      restoreCount: 0,
      givenReplyId: replyToId,
      restoredReplyId: null,
      carriedNonce: null,
      carriedContent: null,
      sentMediaIds: [],
      storageError: null,
    };
    this.outboxState = ports.outbox.state;
    this.published = { local: this.local, outbox: this.outboxState };
    this.store = new SnapshotStore(this.build());
  }

  readonly subscribe = (watcher: () => void): (() => void) => this.store.subscribe(watcher);

  readonly getSnapshot = (): ComposerState => this.store.current;

  private get snapshot(): ComposerState {
    return this.store.current;
  }

  /** The view is mounted: follow the outbox and restore. */
  attach(): void {
    if (this.attached) return;
    this.attached = true;
    this.stopOutbox = this.ports.outbox.subscribe(() => {
      this.followOutbox();
    });
    this.ports.outbox.load();
    this.outboxState = this.ports.outbox.state;
    this.publish(true);
  }

  /** The view is gone: the latest draft snapshot is written at once; a send goes on. */
  detach(): void {
    if (!this.attached) return;
    this.attached = false;
    this.stopOutbox();
    this.restoreGeneration += 1;
    this.clearDraftTimer();
    void this.flushDraft();
  }

  /** Writes the pending draft now (the page going away, the window losing focus). */
  flushDraft(): Promise<void> {
    const draft = this.pending;
    return draft === null ? Promise.resolve() : this.writeDraft(draft);
  }

  // ---- the editor ----

  change(content: FormattedBody): void {
    this.update({ body: content.body, format: content.format });
    const now = this.ports.now();
    if (content.body !== '' && now - this.lastTyping >= TYPING_REPORT_INTERVAL_MS) {
      this.lastTyping = now;
      this.ports.sendTyping(this.where.conversationId).catch(() => undefined);
    }
  }

  setMedia(change: (media: readonly MediaAsset[]) => readonly MediaAsset[]): void {
    this.update({ media: change(this.local.media) });
  }

  /**
   * Whether an attached item came back from a message sent before: that message may have landed
   * and show it, so removing it must not delete it at the service.
   */
  wasSent(asset: MediaAsset): boolean {
    return this.local.sentMediaIds.includes(asset.id);
  }

  /** Saves the draft at once with these media (removing an attachment); rejects on failure. */
  async saveDraftWithMedia(media: readonly MediaAsset[]): Promise<void> {
    await this.ports.store.saveDraft(this.where.scope, this.draftNow([...media]));
  }

  setGivenReply(replyToId: string | null): void {
    this.update({ givenReplyId: replyToId });
  }

  setReplyDropHandler(handler: (() => void) | undefined): void {
    this.onReplyDropped = handler;
  }

  /** "Javobni bekor qilish". */
  cancelReply(): void {
    this.update({ restoredReplyId: null });
    this.onReplyDropped?.();
  }

  // ---- focus ----

  /** A focus landed outside the composer box. */
  dropFocusIntent(): void {
    this.focusIntent = false;
  }

  /** Whether the editor, editable again, should take the focus. */
  get wantsFocus(): boolean {
    const { sending, outboxItem } = this.snapshot;
    return this.focusIntent && !sending && outboxItem === null;
  }

  // ---- sending ----

  /** Sends the editor's content (or the given one); false when the rules refuse it now. */
  send(content: FormattedBody | null, uploading: boolean): boolean {
    const state = this.snapshot;
    const normalized = this.ports.normalize(content ?? { body: state.body, format: state.format });
    const allowed = maySend({
      body: normalized.body,
      format: normalized.format,
      mediaCount: state.media.length,
      ready: state.ready,
      sending: state.sending,
      hasOutboxItem: state.outboxItem !== null,
      uploading,
    });
    if (!allowed) return false;
    const { carriedNonce, carriedContent } = this.local;
    const resent =
      carriedContent ===
      this.sentContent({ ...normalized, replyToId: state.replyToId, media: state.media });
    const item: OutboxItem = {
      clientNonce: carriedNonce !== null && resent ? carriedNonce : this.ports.newNonce(),
      conversationId: this.where.conversationId,
      scopeKey: this.where.scope,
      threadRootId: this.where.threadRootId,
      body: normalized.body,
      format: normalized.format,
      replyToId: state.replyToId,
      createdAt: new Date(this.ports.now()).toISOString(),
      media: [...state.media],
    };
    this.pending = null;
    this.update({ storageError: null });
    if (this.ports.focusInside()) this.focusIntent = true;
    this.post(item);
    return true;
  }

  /** "Qayta urinish" on the outbox banner: the stored item again, nonce and all. */
  retry(): void {
    const { outboxItem, sending } = this.snapshot;
    if (outboxItem === null || sending) return;
    this.post(outboxItem);
  }

  /** "Tahrirlash" on the outbox banner. */
  async edit(): Promise<void> {
    const { outboxItem, sending, sendFailure } = this.snapshot;
    if (outboxItem === null || sending || this.editing) return;
    this.editing = true;
    this.focusIntent = true;
    const outcome = await this.ports.outbox.takeBack(
      outboxItem,
      refusedByService(sendFailure?.error),
      {
        onCompleted: () => {
          this.completed();
        },
        onTaken: () => {
          if (this.attached) this.update({ ready: false });
        },
      },
    );
    this.editing = false;
    if (outcome === 'failed' && this.attached) this.update({ storageError: EDIT_OPEN_FAILED_TEXT });
  }

  /** "Qayta urinish" on the storage alert. */
  retryStorage(): void {
    const { outboxItem, storageError, ready } = this.snapshot;
    if (outboxItem !== null && storageError !== null) {
      void this.edit();
      return;
    }
    const draft = this.pending;
    if (ready && draft !== null) {
      void this.writeDraft(draft);
      return;
    }
    this.followRestore();
    this.ports.outbox.reload();
  }

  private post(item: OutboxItem): void {
    void this.ports.outbox
      .send(item, () => {
        this.completed();
      })
      .then((outcome: SendOutcome) => {
        if (outcome === 'local-write-failed' && this.attached) {
          this.update({ storageError: SEND_WRITE_FAILED_TEXT });
        }
      });
  }

  /** A send of this composer completed: the restore brings an empty editor. */
  private completed(): void {
    if (!this.attached) return;
    this.update({ ready: false, restoredReplyId: null });
    this.onReplyDropped?.();
  }

  // ---- restore ----

  // Runs once at the start, and again whenever the outbox item goes away, also when it came and
  // went in between (a send answered at once leaves the editor waiting). A restore under way is
  // dropped whenever what it depends on changes.
  private followRestore(): void {
    this.restoreGeneration += 1;
    if (!this.attached || this.outboxState.read !== 'success') return;
    const item = this.outboxState.item;
    const seen = this.restoredWith;
    const due = seen === undefined || (item === null && (seen !== null || !this.local.ready));
    if (!due) return;
    if (this.ports.focusInside()) this.focusIntent = true;
    const generation = this.restoreGeneration;
    this.ports.store.loadDraft(this.where.scope).then(
      (draft) => {
        if (generation !== this.restoreGeneration) return;
        this.restoredWith = item;
        this.update({
          restoredReplyId: item?.replyToId ?? draft?.replyToId ?? null,
          carriedNonce: draft?.clientNonce ?? null,
          carriedContent: draft?.clientNonce === undefined ? null : this.sentContent(draft),
          sentMediaIds: draft?.sentMediaIds ?? [],
          body: item?.body || draft?.body || '',
          format: item?.format ?? draft?.format ?? null,
          media: item !== null && item.media.length > 0 ? item.media : (draft?.media ?? []),
          restoreCount: this.local.restoreCount + 1,
          storageError: null,
          ready: true,
        });
      },
      () => {
        if (generation === this.restoreGeneration) {
          this.update({ storageError: RESTORE_FAILED_TEXT });
        }
      },
    );
  }

  // ---- draft writes ----

  // 350 ms after the last change, and at least once a second while typing goes on, so a crash in
  // the middle of a long burst loses at most the last second of it.
  private followDraft(): void {
    this.clearDraftTimer();
    const { ready, outboxItem, sending } = this.snapshot;
    if (!this.attached || !ready || outboxItem !== null || sending) {
      this.pending = null;
      this.unwrittenSince = null;
      return;
    }
    const now = this.ports.now();
    const draft = this.draftNow([...this.local.media]);
    this.pending = draft;
    const since = this.unwrittenSince ?? now;
    this.unwrittenSince = since;
    const delay = Math.min(
      DRAFT_WRITE_DELAY_MS,
      Math.max(0, since + DRAFT_WRITE_MAX_WAIT_MS - now),
    );
    this.draftTimer = setTimeout(() => {
      this.draftTimer = null;
      this.unwrittenSince = null;
      void this.writeDraft(draft);
    }, delay);
  }

  private draftNow(media: MediaAsset[]): Draft {
    const { body, format, carriedNonce, sentMediaIds } = this.local;
    const sent = sentMediaIds.filter((id) => media.some((asset) => asset.id === id));
    return {
      body,
      format,
      replyToId: this.snapshot.replyToId,
      updatedAt: new Date(this.ports.now()).toISOString(),
      media,
      ...(carriedNonce === null ? {} : { clientNonce: carriedNonce }),
      ...(sent.length > 0 ? { sentMediaIds: sent } : {}),
    };
  }

  private writeDraft(draft: Draft): Promise<void> {
    const scope = this.where.scope;
    const write = keepsDraft(draft)
      ? this.ports.store.saveDraft(scope, draft)
      : this.ports.store.deleteDraft(scope);
    return write.then(
      () => {
        if (this.attached && this.pending === draft) this.update({ storageError: null });
      },
      () => {
        if (this.attached) this.update({ storageError: DRAFT_WRITE_FAILED_TEXT });
        else this.ports.warn(DRAFT_WRITE_FAILED_TEXT);
      },
    );
  }

  private clearDraftTimer(): void {
    if (this.draftTimer !== null) clearTimeout(this.draftTimer);
    this.draftTimer = null;
  }

  // ---- state ----

  private followOutbox(): void {
    const next = this.ports.outbox.state;
    const previous = this.outboxState;
    if (next === previous) return;
    this.outboxState = next;
    this.publish();
  }

  private update(change: Partial<Local>): void {
    const next = { ...this.local, ...change };
    // Any change of the message taken back makes it a new one, with a nonce of its own.
    const carried =
      next.carriedNonce === null ||
      next.carriedContent === this.sentContent({ ...next, replyToId: replyTarget(next) })
        ? next
        : { ...next, carriedNonce: null, carriedContent: null };
    this.local = carried;
    this.publish();
  }

  /** The message a content would send, as one comparable text: the reply target is part of it. */
  private sentContent(content: {
    readonly body: string;
    readonly format: MessageFormat | null;
    readonly replyToId: string | null;
    readonly media: readonly MediaAsset[];
  }): string {
    const { body, format } = this.ports.normalize({ body: content.body, format: content.format });
    return JSON.stringify([
      body,
      format,
      content.replyToId,
      content.media.map((asset) => asset.id),
    ]);
  }

  /**
   * Builds the snapshot and follows up on what changed, as the draft and the restore depend; on
   * `attach` both follow up whatever changed.
   */
  private publish(attaching = false): void {
    const before = this.published;
    this.published = { local: this.local, outbox: this.outboxState };
    const previous = this.snapshot;
    const next = this.build();
    const restoreDue =
      attaching ||
      next.outboxItem !== previous.outboxItem ||
      next.ready !== previous.ready ||
      (this.outboxState.read === 'success') !== (before.outbox.read === 'success');
    const draftDue =
      attaching ||
      next.body !== previous.body ||
      next.format !== previous.format ||
      next.replyToId !== previous.replyToId ||
      next.media !== previous.media ||
      this.local.carriedNonce !== before.local.carriedNonce ||
      next.ready !== previous.ready ||
      next.outboxItem !== previous.outboxItem ||
      next.sending !== previous.sending;
    this.store.set(next);
    if (restoreDue) this.followRestore();
    if (draftDue) this.followDraft();
  }

  private build(): ComposerState {
    const local = this.local;
    const outbox = this.outboxState;
    return {
      body: local.body,
      format: local.format,
      media: local.media,
      ready: local.ready,
      restoreCount: local.restoreCount,
      replyToId: replyTarget(local),
      storageError: local.storageError,
      outboxItem: outbox.item,
      outboxReadFailed: outbox.read === 'error',
      sending: outbox.sending,
      sendFailure: outbox.failure,
    };
  }
}
