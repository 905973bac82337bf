import { Tooltip } from '@fluentui/react-components';
import { useInfiniteQuery, type InfiniteData } from '@tanstack/react-query';
import {
  LoaderCircle,
  MessageCircle,
  Phone,
  PhoneIncoming,
  PhoneOutgoing,
  Video,
} from 'lucide-react';
import { useState } from 'react';
import { listCalls } from '../../service/endpoints/calls';
import { queryKeys } from '../../service/query-keys';
import type { Call, Page } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button, EmptyState, joinClassNames, PageHeader } from '../../kit';
import { selectConversation, setRail } from '../../kit/workspace-store';
import { personCallRequestStore } from '../shared/call-requests';
import { callHistoryStatusText, isMissedCall } from '../shared/call-texts';
import { formatCallHistoryDuration, formatCallHistoryTime } from './call-history-format';
import './call-history.css';

export type CallHistoryFilter = 'all' | 'missed';

export const CALL_HISTORY_FILTERS: readonly { id: CallHistoryFilter; label: string }[] = [
  { id: 'all', label: 'Barchasi' },
  { id: 'missed', label: "O'tkazib yuborilgan" },
];

export const CALL_HISTORY_TEXTS = {
  title: "Qo'ng'iroqlar",
  description: 'Audio va video uchrashuvlar tarixi',
  filters: "Qo'ng'iroqlar filtri",
  loading: ' Tarix yuklanmoqda…',
  failed: 'Tarix yuklanmadi',
  retry: 'Qayta urinish',
  noMissed: "O'tkazib yuborilgan qo'ng'iroq yo'q",
  noCalls: "Hali qo'ng'iroq bo'lmagan",
  notAmongLoaded: "Yuklanganlar orasida yo'q. Pastdan yana yuklab ko'ring.",
  startHint: 'Suhbat tepasidagi telefon tugmasidan boshlang.',
  callBackTooltip: "Qayta qo'ng'iroqlashish",
  callBackName: " bilan qayta qo'ng'iroqlashish",
  openTooltip: 'Suhbatni ochish',
  openName: ' bilan suhbatni ochish',
  more: "Avvalgi qo'ng'iroqlar",
} as const;

function useCallHistory() {
  return useInfiniteQuery<
    Page<Call>,
    Error,
    InfiniteData<Page<Call>>,
    readonly unknown[],
    string | null
  >({
    queryKey: queryKeys.calls.all,
    queryFn: ({ pageParam }) => listCalls(pageParam),
    initialPageParam: null,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
  });
}

function CallRow({ call }: { readonly call: Call }) {
  const name = call.peer.displayName;
  const missed = isMissedCall(call);
  const duration = formatCallHistoryDuration(call.durationSec);
  const DirectionIcon = call.viewer.role === 'CALLER' ? PhoneOutgoing : PhoneIncoming;
  return (
    <li className="call-history-row">
      <Avatar src={call.peer.avatarUrl} name={name} size="lg" />
      <div className="call-history-copy">
        <strong className="call-history-name">{name}</strong>
        <span className={joinClassNames('call-history-status', missed && 'call-history-missed')}>
          <DirectionIcon aria-hidden="true" />
          {callHistoryStatusText(call)}
        </span>
      </div>
      <div className="call-history-time">
        <time dateTime={call.createdAt}>{formatCallHistoryTime(call.createdAt)}</time>
        {duration === null ? null : <span>{duration}</span>}
      </div>
      <Tooltip content={CALL_HISTORY_TEXTS.callBackTooltip} relationship="description" withArrow>
        <button
          type="button"
          className="icon-button icon-button-md"
          aria-label={name + CALL_HISTORY_TEXTS.callBackName}
          onClick={() => {
            personCallRequestStore.getState().start(call.peer.id, call.peer, call.kind);
          }}
        >
          {call.kind === 'VIDEO' ? <Video aria-hidden="true" /> : <Phone aria-hidden="true" />}
        </button>
      </Tooltip>
      <Tooltip content={CALL_HISTORY_TEXTS.openTooltip} relationship="description" withArrow>
        <button
          type="button"
          className="icon-button icon-button-md"
          aria-label={name + CALL_HISTORY_TEXTS.openName}
          onClick={() => {
            selectConversation(call.conversationId);
            setRail('messages');
          }}
        >
          <MessageCircle aria-hidden="true" />
        </button>
      </Tooltip>
    </li>
  );
}

/** The viewer's one-to-one calls, newest first, with a filter for the missed ones. */
export default function CallHistoryPage() {
  const [filter, setFilter] = useState<CallHistoryFilter>('all');
  const history = useCallHistory();
  const calls = history.data?.pages.flatMap((page) => page.items) ?? [];
  const shown = filter === 'missed' ? calls.filter(isMissedCall) : calls;

  let content;
  if (history.data === undefined && history.isError) {
    content = (
      <EmptyState
        role="alert"
        icon={<Phone aria-hidden="true" />}
        title={CALL_HISTORY_TEXTS.failed}
      >
        <Button onClick={() => void history.refetch()}>{CALL_HISTORY_TEXTS.retry}</Button>
      </EmptyState>
    );
  } else if (history.data === undefined) {
    content = (
      <p className="call-history-loading" role="status">
        <LoaderCircle className="call-history-spinner" aria-hidden="true" />
        {CALL_HISTORY_TEXTS.loading}
      </p>
    );
  } else if (shown.length === 0) {
    content = (
      <EmptyState
        icon={<Phone aria-hidden="true" />}
        title={filter === 'missed' ? CALL_HISTORY_TEXTS.noMissed : CALL_HISTORY_TEXTS.noCalls}
        description={
          history.hasNextPage ? CALL_HISTORY_TEXTS.notAmongLoaded : CALL_HISTORY_TEXTS.startHint
        }
      />
    );
  } else {
    content = (
      <ul className="call-history-list">
        {shown.map((call) => (
          <CallRow key={call.id} call={call} />
        ))}
      </ul>
    );
  }

  return (
    <main className="section-page feed-page call-history-page">
      <div className="page-body">
        <PageHeader title={CALL_HISTORY_TEXTS.title} description={CALL_HISTORY_TEXTS.description} />
        <div className="call-history-filters" role="group" aria-label={CALL_HISTORY_TEXTS.filters}>
          {CALL_HISTORY_FILTERS.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              className="call-history-filter"
              aria-pressed={id === filter}
              onClick={() => {
                setFilter(id);
              }}
            >
              {label}
            </button>
          ))}
        </div>
        {content}
        {history.data !== undefined && history.hasNextPage ? (
          <div className="call-history-more">
            <Button
              disabled={history.isFetchingNextPage}
              aria-busy={history.isFetchingNextPage}
              onClick={() => void history.fetchNextPage()}
            >
              {CALL_HISTORY_TEXTS.more}
            </Button>
          </div>
        ) : null}
      </div>
    </main>
  );
}
