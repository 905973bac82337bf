import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { Suspense, useRef, useState, type KeyboardEvent } from 'react';
import { MembersDialog } from '../conversation';
import { errorMessage } from '../service/api-error';
import { getUserProfile } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { Conversation, UserSummary } from '../service/types';
import {
  Button,
  ConversationActionConfirmation,
  conversationTitle,
  IconButton,
  isMutedConversation,
  type ConfirmationKind,
} from '../kit';
import { workspaceStore } from '../kit/workspace-store';
import { useConversationAction, type ConversationAction } from './conversation-actions';
import { InspectorParticipants } from './inspector-participants';
import { PinnedMessages } from './inspector-pinned-messages';
import { AboutProfile, InspectorHero } from './inspector-profile';
import { INSPECTOR_TEXTS } from './inspector-texts';

const PROMPTS: Readonly<Record<'decline' | 'leave' | 'clear', string>> = {
  decline: "Bu xabar so'rovini rad etasizmi?",
  leave: 'Suhbatni tark etasizmi?',
  clear: "Bu suhbat tarixini o'zingiz uchun tozalaysizmi?",
};

export const PROFILE_FRESH_MS = 5 * 60_000;

export interface InspectorPanelProps {
  readonly data: Conversation;
  readonly onClose: () => void;
  readonly onJump: (messageId: string) => void;
  readonly refreshFailed: boolean;
  readonly onRefresh: () => void;
}

type Confirming = 'decline' | 'leave' | 'clear';

export function InspectorPanel({
  data,
  onClose,
  onJump,
  refreshFailed,
  onRefresh,
}: InspectorPanelProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const counterpart = data.type === 'DM' ? data.counterpart : null;
  // A DM whose other person is gone has no profile to ask for.
  const profileQuery = useQuery({
    queryKey: ['public-profile', counterpart?.id ?? ''],
    queryFn: () => getUserProfile(counterpart?.id ?? ''),
    enabled: counterpart !== null,
    staleTime: PROFILE_FRESH_MS,
  });
  const full = counterpart === null ? null : (profileQuery.data ?? null);
  const profile: UserSummary | null = full ?? counterpart;
  const feedbackRef = useRef<HTMLParagraphElement>(null);
  const [membersOpen, setMembersOpen] = useState(false);
  const [confirming, setConfirming] = useState<Confirming | null>(null);
  const action = useConversationAction(data, {
    onDeparted: () => {
      setConfirming(null);
      onClose();
    },
  });
  const running = action.isPending;

  const run = (name: ConversationAction) => {
    feedbackRef.current?.focus();
    action.mutate(name);
  };
  const confirm = (kind: Confirming) => {
    action.reset();
    setConfirming(kind);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Escape' || confirming !== null || membersOpen) return;
    event.preventDefault();
    onClose();
  };

  let feedback = <> </>;
  let alert = false;
  if (running) feedback = <>{INSPECTOR_TEXTS.saving}</>;
  else if (action.isError) {
    feedback = <>{errorMessage(action.error)}</>;
    alert = true;
  } else if (refreshFailed) {
    alert = true;
    feedback = (
      <>
        {INSPECTOR_TEXTS.stale}{' '}
        <button
          type="button"
          className="inspector-link"
          onClick={() => {
            feedbackRef.current?.focus();
            onRefresh();
          }}
        >
          {INSPECTOR_TEXTS.reload}
        </button>
      </>
    );
  } else if (action.isSuccess) feedback = <>{INSPECTOR_TEXTS.saved}</>;

  const { viewer } = data;
  const groupLike = data.type === 'GROUP' || data.type === 'CHANNEL';
  const staffBusiness = viewer.isStaff && data.business !== null;
  const assignedToViewer = data.assignedTo !== null && data.assignedTo.id === viewerId;

  return (
    <aside
      className="conversation-inspector"
      aria-label={INSPECTOR_TEXTS.label}
      onKeyDown={onKeyDown}
    >
      <header className="inspector-heading">
        <h2>{INSPECTOR_TEXTS.heading}</h2>
        <IconButton label={INSPECTOR_TEXTS.close} onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      <InspectorHero conversation={data} profile={profile} full={full} />
      {full !== null && <AboutProfile profile={full} />}
      {data.type !== 'DM' && (
        <InspectorParticipants
          conversation={data}
          onOpenMembers={() => {
            setMembersOpen(true);
          }}
        />
      )}
      <section className="inspector-section" aria-label={INSPECTOR_TEXTS.options}>
        <h4>{INSPECTOR_TEXTS.options}</h4>
        <p
          ref={feedbackRef}
          className="inspector-feedback"
          tabIndex={-1}
          role={alert ? 'alert' : 'status'}
        >
          {feedback}
        </p>
        <div className="inspector-actions">
          <Button
            variant="secondary"
            onClick={() => {
              onClose();
              workspaceStore.getState().setConversationSearchOpen(true);
            }}
          >
            {INSPECTOR_TEXTS.search}
          </Button>
          <Button
            variant="secondary"
            onClick={() => {
              onClose();
              workspaceStore.getState().setRail('files');
            }}
          >
            {INSPECTOR_TEXTS.files}
          </Button>
          <Button
            variant="secondary"
            disabled={running}
            onClick={() => {
              run('pin');
            }}
          >
            {viewer.isPinned ? INSPECTOR_TEXTS.unpin : INSPECTOR_TEXTS.pin}
          </Button>
          <Button
            variant="secondary"
            disabled={running}
            onClick={() => {
              run('mute');
            }}
          >
            {isMutedConversation(data) ? INSPECTOR_TEXTS.unmute : INSPECTOR_TEXTS.mute}
          </Button>
        </div>
        <div className="inspector-rows">
          {groupLike && (
            <button
              type="button"
              className="inspector-row"
              onClick={() => {
                setMembersOpen(true);
              }}
            >
              {INSPECTOR_TEXTS.manageMembers}
            </button>
          )}
          <button
            type="button"
            className="inspector-row"
            disabled={running}
            onClick={() => {
              run('archive');
            }}
          >
            {viewer.isArchived ? INSPECTOR_TEXTS.unarchive : INSPECTOR_TEXTS.archive}
          </button>
          {staffBusiness && (
            <>
              <button
                type="button"
                className="inspector-row"
                disabled={running}
                onClick={() => {
                  run('assign');
                }}
              >
                {assignedToViewer ? INSPECTOR_TEXTS.release : INSPECTOR_TEXTS.assign}{' '}
                <strong>{data.assignedTo?.displayName ?? INSPECTOR_TEXTS.queue}</strong>
              </button>
              <button
                type="button"
                className="inspector-row"
                disabled={running}
                onClick={() => {
                  run('status');
                }}
              >
                {data.status === 'RESOLVED' ? INSPECTOR_TEXTS.reopen : INSPECTOR_TEXTS.resolve}{' '}
                <strong>{data.status ?? 'OPEN'}</strong>
              </button>
            </>
          )}
        </div>
      </section>
      <PinnedMessages conversationId={data.id} onJump={onJump} />
      <div className="inspector-departure">
        {viewer.isRequest ? (
          <>
            <Button
              disabled={running}
              onClick={() => {
                run('accept');
              }}
            >
              {INSPECTOR_TEXTS.accept}
            </Button>
            <Button
              variant="secondary"
              disabled={running}
              onClick={() => {
                confirm('decline');
              }}
            >
              {INSPECTOR_TEXTS.decline}
            </Button>
          </>
        ) : groupLike ? (
          <Button
            variant="danger"
            disabled={running}
            onClick={() => {
              confirm('leave');
            }}
          >
            {INSPECTOR_TEXTS.leave}
          </Button>
        ) : (
          <Button
            variant="danger"
            disabled={running}
            onClick={() => {
              confirm('clear');
            }}
          >
            {INSPECTOR_TEXTS.clear}
          </Button>
        )}
      </div>
      {confirming !== null && (
        <ConversationActionConfirmation
          kind={confirming satisfies ConfirmationKind}
          name={conversationTitle(data)}
          prompt={PROMPTS[confirming]}
          busy={running}
          error={action.isError ? errorMessage(action.error) : null}
          onConfirm={() => {
            action.mutate(confirming);
          }}
          onClose={() => {
            setConfirming(null);
          }}
        />
      )}
      <Suspense fallback={null}>
        <MembersDialog
          conversation={data}
          open={membersOpen}
          onClose={() => {
            setMembersOpen(false);
          }}
        />
      </Suspense>
    </aside>
  );
}
