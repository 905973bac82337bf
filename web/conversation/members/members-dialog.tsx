import { useInfiniteQuery } from '@tanstack/react-query';
import { UserPlus, X } from 'lucide-react';
import { useRef, useState, type KeyboardEvent } from 'react';
import { errorMessage } from '../../service/api-error';
import { useSessionStore } from '../../service/session-store';
import type { Conversation, Member } from '../../service/types';
import { IconButton, useModalDialog } from '../../kit';
import { MemberList } from './member-list';
import { RemovalConfirmation } from './member-removal-confirmation';
import {
  isChangeAllowed,
  isManager,
  RIGHTS_CHANGED_TEXT,
  type ViewerStanding,
} from './member-rights';
import { MemberSearch } from './member-search';
import { loadedMembers, membersQueryOptions } from './members-query';
import { useMemberChanges, type TrackedChange } from './use-member-changes';
import './members.css';

export function formatMemberCount(count: number): string {
  return `${new Intl.NumberFormat('uz').format(count)} a'zo`;
}

export interface MembersDialogProps {
  readonly conversation: Conversation;
  readonly open: boolean;
  readonly onClose: () => void;
}

export function MembersDialog({ open, ...props }: MembersDialogProps) {
  return open ? <OpenMembersDialog {...props} /> : null;
}

function OpenMembersDialog({ conversation, onClose }: Omit<MembersDialogProps, 'open'>) {
  const { dialogRef, close } = useModalDialog(onClose);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const members = useInfiniteQuery(membersQueryOptions(conversation.id));
  const changes = useMemberChanges(conversation.id);
  const list = loadedMembers(members.data);
  const viewer: ViewerStanding = {
    viewerId,
    isMember: conversation.viewer.isMember,
    role: conversation.viewer.role,
  };
  const manager = isManager(viewer);
  const [searchOpen, setSearchOpen] = useState(false);
  const [removing, setRemoving] = useState<Member | null>(null);
  const regionRef = useRef<HTMLDivElement>(null);
  const feedbackRef = useRef<HTMLDivElement>(null);
  const addButtonRef = useRef<HTMLButtonElement>(null);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape' || removing !== null) return;
    event.preventDefault();
    close();
  };

  const closeRemoval = () => {
    setRemoving(null);
    window.requestAnimationFrame(() => {
      if (document.activeElement === document.body) feedbackRef.current?.focus();
    });
  };

  const retry = (state: TrackedChange) => {
    if (state.change.kind === 'remove') {
      const member = list.find((candidate) => candidate.user.id === state.change.user.id);
      if (member !== undefined) setRemoving(member);
      return;
    }
    feedbackRef.current?.focus();
    changes.run(state.change);
  };

  return (
    <dialog
      ref={dialogRef}
      className="members-dialog"
      aria-labelledby="members-dialog-title"
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <header className="members-dialog-header">
        <div>
          <small>SUHBAT BOSHQARUVI</small>
          <h2 id="members-dialog-title">A&apos;zolar</h2>
        </div>
        <IconButton label="Yopish" onClick={close}>
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      {manager && (
        <div className="members-add-bar">
          {searchOpen ? null : (
            <button
              ref={addButtonRef}
              type="button"
              className="members-add-button"
              onClick={() => {
                setSearchOpen(true);
              }}
            >
              <UserPlus size={16} aria-hidden="true" />
              A&apos;zo qo&apos;shish
            </button>
          )}
        </div>
      )}
      <div
        ref={regionRef}
        className="members-region"
        role="region"
        aria-label="Suhbat a'zolari"
        tabIndex={-1}
      >
        {manager && searchOpen ? (
          <MemberSearch
            members={list}
            membersRefreshing={members.isFetching || members.isError}
            viewerId={viewerId}
            changes={changes}
            onClose={() => {
              setSearchOpen(false);
              window.requestAnimationFrame(() => addButtonRef.current?.focus());
            }}
          />
        ) : null}
        <MemberList
          members={list}
          query={members}
          viewer={viewer}
          changes={changes}
          regionRef={regionRef}
          onRemove={setRemoving}
          onRetry={retry}
        />
      </div>
      <footer className="members-footer">
        <div
          ref={feedbackRef}
          className="members-feedback"
          tabIndex={-1}
          role={changes.failed.length > 0 ? 'alert' : undefined}
        >
          {changes.pending.length > 0 && (
            <p>{`${String(changes.pending.length)} ta so'rov bajarilmoqda…`}</p>
          )}
          {changes.failed.map((state) => (
            <p key={state.change.user.id}>
              <bdi>{state.change.user.displayName}</bdi>
              {`: ${errorMessage(state.error)} `}
              {isChangeAllowed(viewer, state.change, list) ? (
                <button
                  type="button"
                  onClick={() => {
                    retry(state);
                  }}
                >
                  <bdi>{state.change.user.displayName}</bdi>: qayta saqlash
                </button>
              ) : (
                RIGHTS_CHANGED_TEXT
              )}
            </p>
          ))}
          {changes.pending.length === 0 && changes.failed.length === 0 && (
            <LastSuccess latest={changes.latest} />
          )}
        </div>
        <p className="members-count">{formatMemberCount(conversation.memberCount)}</p>
      </footer>
      {removing !== null && (
        <RemovalConfirmation
          conversation={conversation}
          member={removing}
          state={changes.latest.get(removing.user.id)}
          allowed={isChangeAllowed(viewer, { kind: 'remove', user: removing.user }, list)}
          onConfirm={(closeConfirmation) => {
            changes.run({ kind: 'remove', user: removing.user }, closeConfirmation);
          }}
          onClose={closeRemoval}
        />
      )}
    </dialog>
  );
}

function LastSuccess({ latest }: { readonly latest: ReadonlyMap<string, TrackedChange> }) {
  let newest: TrackedChange | null = null;
  for (const state of latest.values()) {
    if (newest === null || state.startedAt > newest.startedAt) newest = state;
  }
  if (newest?.status !== 'success') return null;
  return (
    <p>
      <bdi>{newest.change.user.displayName}</bdi>: so&apos;rov bajarildi.
    </p>
  );
}
