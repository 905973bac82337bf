import { useInfiniteQuery, useQueryClient } from '@tanstack/react-query';
import { Check, LoaderCircle, Undo2, Users, X } from 'lucide-react';
import { useId, useRef, useState } from 'react';
import { toast } from 'sonner';
import { errorMessage } from '../../service/api-error';
import {
  closePostPoll,
  listPostPollVoters,
  retractPostPollVote,
  votePostPoll,
} from '../../service/endpoints';
import type { Poll, PostPoll } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button, IconButton, joinClassNames, useDialogSession, useModalDialog } from '../../kit';
import { refetchFeedAndReels } from '../feed-keys';
import { formatCompactCount, formatPostTime } from '../posts/feed-format';
import {
  leadingOptions,
  pollKindText,
  pollMetaText,
  pollPercents,
  voteCountOf,
} from './poll-results';

export const FEED_POLL_TEXTS = {
  name: "So'rovnoma",
  voters: ' kishi ovoz berdi',
  noVoters: "Hali ovoz yo'q",
  vote: 'Ovoz berish',
  retract: ' Ovozni qaytarish',
  showVoters: ' Ovoz berganlar',
  close: 'Yakunlash',
  closeConfirm: "So'rovnoma hozir yakunlansinmi?",
  closed: "So'rovnoma yakunlandi",
  votes: ' ovoz',
} as const;

export const VOTERS_TEXTS = {
  title: 'Ovoz berganlar',
  took: ' kishi qatnashdi',
  close: 'Yopish',
  options: 'Javob variantlari',
  loading: ' Yuklanmoqda…',
  failed: "Ovoz berganlarni yuklab bo'lmadi",
  retry: 'Qayta urinish',
  empty: 'Bu javobni hali hech kim tanlamagan',
  moreFailed: "Keyingi ovozlar yuklanmadi. Qayta urinib ko'ring.",
  more: "Ko'proq ko'rsatish",
  moreLoading: 'Yuklanmoqda…',
} as const;

const pollVotersKey = (postId: string, optionId: string) =>
  ['post-poll-voters', postId, optionId] as const;

function usedKeyboard(): boolean {
  return document.documentElement.dataset.input === 'keyboard';
}

/** The poll as last received: the post's, until an action's answer replaces it. */
function useShownPoll(poll: Poll) {
  const [answer, setAnswer] = useState<{ from: Poll; poll: Poll } | null>(null);
  const shown = answer !== null && answer.from === poll ? answer.poll : poll;
  const replace = (next: Poll) => {
    setAnswer({ from: poll, poll: next });
  };
  return [shown, replace] as const;
}

export interface FeedPollProps {
  readonly postId: string;
  readonly poll: Poll;
}

export function FeedPoll({ postId, poll: received }: FeedPollProps) {
  const client = useQueryClient();
  const [poll, replace] = useShownPoll(received);
  const [selected, setSelected] = useState<readonly string[]>([]);
  const [busy, setBusy] = useState(false);
  const voters = useDialogSession<null>();
  const sectionRef = useRef<HTMLElement>(null);
  const footerRef = useRef<HTMLDivElement>(null);
  const optionsRef = useRef<HTMLDivElement>(null);
  const counts = poll.options.map((option) => option.voteCount);
  const percents = pollPercents(counts, poll.allowsMultipleAnswers, poll.voterCount);
  const leading = leadingOptions(counts);

  const moveFocus = (target: 'footer' | 'options') => {
    if (!usedKeyboard()) return;
    requestAnimationFrame(() => {
      const section = sectionRef.current;
      const active = document.activeElement;
      const nowhere = active === null || active === document.body;
      if (section === null || !(nowhere || section.contains(active))) return;
      const holder = target === 'footer' ? footerRef.current : optionsRef.current;
      holder?.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
    });
  };

  const run = async (action: () => Promise<PostPoll>, after: (poll: Poll) => void) => {
    if (busy) return;
    setBusy(true);
    try {
      const answer = await action();
      replace(answer.poll);
      setSelected([]);
      after(answer.poll);
      void refetchFeedAndReels(client);
    } catch (failure) {
      toast.error(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };
  const vote = (optionIds: readonly string[]) =>
    run(
      () => votePostPoll(postId, optionIds),
      () => {
        moveFocus('footer');
      },
    );
  const retract = () =>
    run(
      () => retractPostPollVote(postId),
      () => {
        moveFocus('options');
      },
    );
  const closePoll = () => {
    if (!window.confirm(FEED_POLL_TEXTS.closeConfirm)) return;
    void run(
      () => closePostPoll(postId),
      () => {
        toast.success(FEED_POLL_TEXTS.closed);
      },
    );
  };

  const canChoose = poll.viewer.canVote && !busy;
  return (
    <section ref={sectionRef} className="feed-poll" aria-label={FEED_POLL_TEXTS.name}>
      <p className="feed-poll-meta">
        <span>{pollKindText(poll)}</span>
        <span>{pollMetaText(poll)}</span>
      </p>
      {poll.viewer.canSeeResults ? (
        <ul className="feed-poll-results">
          {poll.options.map((option, index) => {
            const chosen = poll.viewer.votedOptionIds.includes(option.id);
            const percent = percents[index] ?? 0;
            return (
              <li
                key={option.id}
                className={joinClassNames('feed-poll-result', leading[index] === true && 'leading')}
              >
                <span className="feed-poll-bar" style={{ width: `${String(percent)}%` }} />
                <span className="feed-poll-text">
                  {option.text}
                  {chosen ? <Check className="feed-poll-chosen" aria-label="Tanlangan" /> : null}
                </span>
                <span className="feed-poll-percent">{`${String(percent)}%`}</span>
                <span className="feed-poll-votes">
                  {`${String(voteCountOf(option.voteCount))}${FEED_POLL_TEXTS.votes}`}
                </span>
              </li>
            );
          })}
        </ul>
      ) : (
        <div ref={optionsRef} className="feed-poll-options">
          {poll.options.map((option) => {
            const pressed = selected.includes(option.id);
            return (
              <button
                key={option.id}
                type="button"
                className="feed-poll-option"
                aria-pressed={pressed}
                disabled={!canChoose}
                onClick={() => {
                  if (!poll.allowsMultipleAnswers) {
                    void vote([option.id]);
                    return;
                  }
                  setSelected((current) =>
                    current.includes(option.id)
                      ? current.filter((id) => id !== option.id)
                      : [...current, option.id],
                  );
                }}
              >
                {option.text}
              </button>
            );
          })}
        </div>
      )}
      <div ref={footerRef} className="feed-poll-footer">
        <p className="feed-poll-count" aria-live="polite">
          {poll.voterCount > 0
            ? `${formatCompactCount(poll.voterCount)}${FEED_POLL_TEXTS.voters}`
            : FEED_POLL_TEXTS.noVoters}
        </p>
        {poll.allowsMultipleAnswers && poll.viewer.canVote ? (
          <Button
            variant="primary"
            disabled={selected.length === 0 || busy}
            onClick={() => void vote(selected)}
          >
            {FEED_POLL_TEXTS.vote}
          </Button>
        ) : null}
        {poll.viewer.canRetract ? (
          <Button variant="ghost" disabled={busy} onClick={() => void retract()}>
            <Undo2 aria-hidden="true" />
            {FEED_POLL_TEXTS.retract}
          </Button>
        ) : null}
        {poll.viewer.canViewVoters ? (
          <Button
            variant="ghost"
            disabled={busy}
            onClick={() => {
              voters.open(null);
            }}
          >
            <Users aria-hidden="true" />
            {FEED_POLL_TEXTS.showVoters}
          </Button>
        ) : null}
        {poll.viewer.canClose ? (
          <Button variant="secondary" disabled={busy} onClick={closePoll}>
            {busy ? <LoaderCircle className="feed-spinner" aria-hidden="true" /> : null}
            {FEED_POLL_TEXTS.close}
          </Button>
        ) : null}
      </div>
      {voters.session !== null ? (
        <PollVotersDialog
          key={voters.session.id}
          postId={postId}
          poll={poll}
          onClose={voters.dismiss}
        />
      ) : null}
    </section>
  );
}

interface PollVotersDialogProps {
  readonly postId: string;
  readonly poll: Poll;
  readonly onClose: () => void;
}

export function PollVotersDialog({ postId, poll, onClose }: PollVotersDialogProps) {
  const { dialogRef, close } = useModalDialog(onClose);
  const titleId = useId();
  const [optionId, setOptionId] = useState(
    () => poll.viewer.votedOptionIds[0] ?? poll.options[0]?.id ?? '',
  );
  const list = useInfiniteQuery({
    queryKey: pollVotersKey(postId, optionId),
    queryFn: ({ pageParam }) => listPostPollVoters(postId, optionId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
    enabled: optionId !== '',
  });
  const items = list.data?.pages.flatMap((page) => page.items) ?? [];
  return (
    <dialog
      ref={dialogRef}
      className="feed-dialog poll-voters-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <header className="feed-dialog-header">
        <div>
          <h2 id={titleId}>{VOTERS_TEXTS.title}</h2>
          <p>{`${formatCompactCount(poll.voterCount)}${VOTERS_TEXTS.took}`}</p>
        </div>
        <IconButton label={VOTERS_TEXTS.close} onClick={close}>
          <X aria-hidden="true" />
        </IconButton>
      </header>
      <div className="poll-voters-options" role="group" aria-label={VOTERS_TEXTS.options}>
        {poll.options.map((option) => (
          <button
            key={option.id}
            type="button"
            className="feed-chip"
            aria-pressed={option.id === optionId}
            onClick={() => {
              setOptionId(option.id);
            }}
          >
            {option.text}
            <span className="feed-chip-count">{voteCountOf(option.voteCount)}</span>
          </button>
        ))}
      </div>
      <div className="poll-voters-list">
        {list.data === undefined ? (
          list.isError ? (
            <div role="alert" className="feed-state">
              <p>{VOTERS_TEXTS.failed}</p>
              <Button variant="secondary" onClick={() => void list.refetch()}>
                {VOTERS_TEXTS.retry}
              </Button>
            </div>
          ) : (
            <p role="status" className="feed-state">
              <LoaderCircle className="feed-spinner" aria-hidden="true" />
              {VOTERS_TEXTS.loading}
            </p>
          )
        ) : items.length === 0 ? (
          <p className="feed-state">{VOTERS_TEXTS.empty}</p>
        ) : (
          <ul>
            {items.map((voter) => (
              <li key={voter.id} className="poll-voter">
                <Avatar
                  src={voter.avatarThumbUrl ?? voter.avatarUrl}
                  name={voter.displayName}
                  size="sm"
                />
                <span className="poll-voter-copy">
                  <span className="poll-voter-name">{voter.displayName}</span>
                  <span className="poll-voter-line">
                    {voter.username !== null ? `@${voter.username} · ` : ''}
                    {formatPostTime(voter.votedAt)}
                  </span>
                </span>
              </li>
            ))}
          </ul>
        )}
        {list.isFetchNextPageError ? (
          <p role="alert" className="feed-state">
            {VOTERS_TEXTS.moreFailed}
          </p>
        ) : null}
        {list.hasNextPage ? (
          <Button
            variant="secondary"
            disabled={list.isFetchingNextPage}
            onClick={() => void list.fetchNextPage()}
          >
            {list.isFetchingNextPage ? VOTERS_TEXTS.moreLoading : VOTERS_TEXTS.more}
          </Button>
        ) : null}
      </div>
    </dialog>
  );
}
