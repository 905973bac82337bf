import { Loader2 } from 'lucide-react';
import { useRef, type KeyboardEvent } from 'react';
import { Virtuoso, type VirtuosoHandle } from 'react-virtuoso';
import type { DiscoverConversation } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button } from '../../kit';

export const DISCOVERY_TEXTS = {
  region: 'Ommaviy hamjamiyatlar',
  loading: 'Hamjamiyatlar yuklanmoqda…',
  emptyTitle: "Hozircha tavsiya yo'q",
  empty: "Faol ommaviy guruh va kanallar shu yerda ko'rinadi.",
  moreFailed: 'Qolgan hamjamiyatlar yuklanmadi',
  failed: "Kashf bo'limi ochilmadi",
  retry: 'Hamjamiyatlarni qayta yuklash',
  retrying: 'Yuklanmoqda…',
  introSmall: 'OMMAVIY HAMJAMIYATLAR',
  intro: "Tavloingiz bilan birga o'sing",
  channel: 'Kanal',
  group: 'Guruh',
  members: " a'zo",
  noTopic: "Tavlo hamjamiyatiga qo'shiling.",
  open: 'Ochish',
  join: "Qo'shilish",
  unnamed: 'Hamjamiyat',
  avatarFallback: 'Tavlo',
  count: ' ta hamjamiyat',
  more: "Yana ko'rsatish",
} as const;

const memberCountFormat = new Intl.NumberFormat('uz');

export function discoveryKindText(item: DiscoverConversation): string {
  return item.type === 'CHANNEL' ? DISCOVERY_TEXTS.channel : DISCOVERY_TEXTS.group;
}

/** "Kanal · 12 480 a'zo", the member count grouped as Uzbek numbers are. */
export function discoveryMetaText(item: DiscoverConversation): string {
  return `${discoveryKindText(item)} · ${memberCountFormat.format(item.memberCount)}${DISCOVERY_TEXTS.members}`;
}

export function discoveryActionName(item: DiscoverConversation): string {
  const title = item.title ?? DISCOVERY_TEXTS.unnamed;
  return `${title}: ${item.viewer.isMember ? DISCOVERY_TEXTS.open : DISCOVERY_TEXTS.join}`;
}

export interface DiscoveryListProps {
  readonly items: readonly DiscoverConversation[];
  /** The first page is loading. */
  readonly pending: boolean;
  readonly error: string | null;
  readonly loadingMore: boolean;
  readonly hasMore: boolean;
  /** The item being opened or joined, or null. */
  readonly busyId: string | null;
  readonly onOpen: (item: DiscoverConversation) => void;
  readonly onMore: () => void;
  readonly onRetry: () => void;
  readonly retrying: boolean;
}

const ITEM_ATTRIBUTE = 'data-discovery-index';

export function DiscoveryList({
  items,
  pending,
  error,
  loadingMore,
  hasMore,
  busyId,
  onOpen,
  onMore,
  onRetry,
  retrying,
}: DiscoveryListProps) {
  const regionRef = useRef<HTMLDivElement>(null);
  const virtuoso = useRef<VirtuosoHandle>(null);
  const moveCount = useRef(0);

  const focusItemButton = (index: number, move: number) => {
    const region = regionRef.current;
    if (!region || move !== moveCount.current) return;
    if (!region.contains(document.activeElement)) return;
    region
      .querySelector<HTMLButtonElement>(`[${ITEM_ATTRIBUTE}="${String(index)}"] button`)
      ?.focus();
  };

  const moveTo = (index: number) => {
    moveCount.current += 1;
    const move = moveCount.current;
    regionRef.current?.focus();
    const settle = () => {
      // The item is drawn a frame after the list scrolled to it.
      window.requestAnimationFrame(() => {
        focusItemButton(index, move);
      });
    };
    if (virtuoso.current) virtuoso.current.scrollIntoView({ index, done: settle });
    else settle();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (busyId !== null || event.altKey || event.ctrlKey || event.metaKey) return;
    if (items.length === 0) return;
    const target = event.target;
    if (!(target instanceof HTMLElement)) return;
    const fromRegion = target === regionRef.current;
    const holder = target.closest(`[${ITEM_ATTRIBUTE}]`);
    const fromItem = target instanceof HTMLButtonElement && holder !== null;
    if (!fromRegion && !fromItem) return;
    const current = fromItem ? Number(holder.getAttribute(ITEM_ATTRIBUTE)) : -1;
    const last = items.length - 1;
    let next: number;
    switch (event.key) {
      case 'ArrowDown':
        next = Math.min(last, current + 1);
        break;
      case 'ArrowUp':
        next = Math.max(0, current - 1);
        break;
      case 'Home':
        next = 0;
        break;
      case 'End':
        next = last;
        break;
      case 'Tab': {
        if (!fromItem) return;
        const step = event.shiftKey ? current - 1 : current + 1;
        // Beyond either end Tab leaves the list as usual.
        if (step < 0 || step > last) return;
        next = step;
        break;
      }
      default:
        return;
    }
    event.preventDefault();
    moveTo(next);
  };

  let state = null;
  if (pending && items.length === 0) {
    state = (
      <div className="discovery-state">
        <Loader2 className="spin" size={20} aria-hidden="true" />
        <strong>{DISCOVERY_TEXTS.loading}</strong>
      </div>
    );
  } else if (error !== null) {
    state = (
      <div className="discovery-state" role="alert">
        <strong>{items.length > 0 ? DISCOVERY_TEXTS.moreFailed : DISCOVERY_TEXTS.failed}</strong>
        <p>{error}</p>
        <Button
          variant="secondary"
          disabled={retrying}
          onClick={() => {
            regionRef.current?.focus();
            onRetry();
          }}
        >
          {retrying ? DISCOVERY_TEXTS.retrying : DISCOVERY_TEXTS.retry}
        </Button>
      </div>
    );
  } else if (!pending && items.length === 0) {
    state = (
      <div className="discovery-state">
        <strong>{DISCOVERY_TEXTS.emptyTitle}</strong>
        <p>{DISCOVERY_TEXTS.empty}</p>
      </div>
    );
  }

  return (
    <div
      ref={regionRef}
      className="discovery-list"
      role="region"
      aria-label={DISCOVERY_TEXTS.region}
      aria-busy={pending || loadingMore}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      {items.length > 0 ? (
        <Virtuoso
          ref={virtuoso}
          className="discovery-virtuoso"
          data={items}
          computeItemKey={(_index, item) => item.id}
          components={{ Header: DiscoveryIntro }}
          itemContent={(index, item) => (
            <DiscoveryCard
              index={index}
              item={item}
              busy={busyId === item.id}
              disabled={busyId !== null}
              onOpen={onOpen}
            />
          )}
        />
      ) : null}
      {state}
      {items.length > 0 ? (
        <div className="discovery-footer">
          <span>{`${String(items.length)}${hasMore ? '+' : ''}${DISCOVERY_TEXTS.count}`}</span>
          {hasMore && error === null ? (
            <Button
              variant="secondary"
              disabled={loadingMore}
              onClick={() => {
                regionRef.current?.focus();
                onMore();
              }}
            >
              {loadingMore ? <Loader2 className="spin" size={16} aria-hidden="true" /> : null}
              {DISCOVERY_TEXTS.more}
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

function DiscoveryIntro() {
  return (
    <div className="discovery-intro">
      <small>{DISCOVERY_TEXTS.introSmall}</small>
      <strong>{DISCOVERY_TEXTS.intro}</strong>
    </div>
  );
}

function DiscoveryCard({
  index,
  item,
  busy,
  disabled,
  onOpen,
}: {
  readonly index: number;
  readonly item: DiscoverConversation;
  readonly busy: boolean;
  readonly disabled: boolean;
  readonly onOpen: (item: DiscoverConversation) => void;
}) {
  const member = item.viewer.isMember;
  return (
    <div className="discovery-card" {...{ [ITEM_ATTRIBUTE]: index }}>
      <Avatar src={item.avatarUrl} name={item.title ?? DISCOVERY_TEXTS.avatarFallback} size="lg" />
      <div className="discovery-card-text">
        <strong>{item.title ?? discoveryKindText(item)}</strong>
        <span className="discovery-card-meta">{discoveryMetaText(item)}</span>
        <p>{item.topic ?? DISCOVERY_TEXTS.noTopic}</p>
      </div>
      <Button
        variant={member ? 'secondary' : 'primary'}
        aria-label={discoveryActionName(item)}
        disabled={disabled}
        onClick={() => {
          onOpen(item);
        }}
      >
        {busy ? <Loader2 className="spin" size={16} aria-hidden="true" /> : null}
        {member ? DISCOVERY_TEXTS.open : DISCOVERY_TEXTS.join}
      </Button>
    </div>
  );
}
