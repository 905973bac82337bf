import {
  useInfiniteQuery,
  type InfiniteData,
  type UseInfiniteQueryResult,
} from '@tanstack/react-query';
import {
  Building2,
  LoaderCircle,
  MapPin,
  PackageOpen,
  SearchX,
  ShoppingBag,
  Star,
  TriangleAlert,
  type LucideIcon,
} from 'lucide-react';
import { memo, useDeferredValue, useId, useState, type ReactNode } from 'react';
import { VirtuosoGrid } from 'react-virtuoso';
import { listBusinesses } from '../../service/endpoints/businesses';
import { listMarketplaceListings, listRentalListings } from '../../service/endpoints/listings';
import type { Business, MarketListing, Page, RentalListing } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button, EmptyState, PageHeader } from '../../kit';
import {
  businessAddress,
  businessBadge,
  coverUrl,
  marketBadge,
  marketPrice,
  ratingText,
  rentalPrice,
  VERIFIED_TEXT,
} from './card-texts';
import './discover.css';

export type DiscoverSectionId = 'business' | 'marketplace' | 'rental';

interface DiscoverSection {
  readonly id: DiscoverSectionId;
  readonly label: string;
  readonly line: string;
  readonly Icon: LucideIcon;
}

export const DISCOVER_SECTIONS: readonly DiscoverSection[] = [
  { id: 'business', label: 'Bizneslar', line: 'Xizmat va joylar', Icon: Building2 },
  { id: 'marketplace', label: 'Bozor', line: 'Mahalliy mahsulotlar', Icon: ShoppingBag },
  { id: 'rental', label: 'Ijara', line: 'Uy, transport va jihoz', Icon: PackageOpen },
];

export const DISCOVER_TEXTS = {
  title: 'Kashf',
  description: 'Bizneslar, mahsulotlar va ijara — yagona katalogda',
  sections: "Katalog bo'limlari",
  searchLabel: 'Katalogdan qidirish',
  searchHint: "Nom yoki kalit so'z…",
  loading: ' Katalog tayyorlanmoqda…',
  failed: "Katalogni yuklab bo'lmadi",
  retry: 'Qayta urinish',
  empty: 'Natija topilmadi',
  emptyHint: "Boshqa kalit so'z bilan izlab ko'ring.",
  more: "Yana ko'rsatish",
} as const;

export const discoverKey = (section: DiscoverSectionId, search: string) =>
  ['discover', section, search] as const;

type Fetcher<T> = (search: { q?: string; cursor?: string }) => Promise<Page<T>>;

// An empty search sends no "q" at all.
function searchOf(search: string, cursor: string | null) {
  return {
    ...(search === '' ? {} : { q: search }),
    ...(cursor === null ? {} : { cursor }),
  };
}

function useCatalogue<T>(
  section: DiscoverSectionId,
  selected: DiscoverSectionId,
  search: string,
  fetchPage: Fetcher<T>,
) {
  return useInfiniteQuery<Page<T>, Error, InfiniteData<Page<T>>, readonly unknown[], string | null>(
    {
      queryKey: discoverKey(section, search),
      queryFn: ({ pageParam }) => fetchPage(searchOf(search, pageParam)),
      initialPageParam: null,
      getNextPageParam: (last) => last.nextCursor ?? undefined,
      enabled: section === selected,
    },
  );
}

function Cover({ url, Icon, badge }: { url: string | null; Icon: LucideIcon; badge: string }) {
  return (
    <div className="discover-card-cover">
      {url === null ? (
        <Icon className="discover-card-cover-icon" aria-hidden="true" />
      ) : (
        <img src={url} alt="" loading="lazy" decoding="async" />
      )}
      <span className="discover-card-badge">{badge}</span>
    </div>
  );
}

function RatingLine({ rating }: { rating: number | null | undefined }) {
  return (
    <p className="discover-card-meta">
      <Star aria-hidden="true" />
      <span>{ratingText(rating)}</span>
    </p>
  );
}

function BusinessCardContent({ business }: { business: Business }) {
  return (
    <article className="discover-card">
      <Cover url={coverUrl(business)} Icon={Building2} badge={businessBadge(business)} />
      <div className="discover-card-body">
        <p className="discover-card-category">{business.category.nameUz}</p>
        <h2 className="discover-card-title">
          {business.name}
          {business.isVerified ? (
            <span
              className="discover-card-verified"
              role="img"
              title={VERIFIED_TEXT}
              aria-label={VERIFIED_TEXT}
            >
              ✓
            </span>
          ) : null}
        </h2>
        <p className="discover-card-meta">
          <MapPin aria-hidden="true" />
          {/* The whole address on hover: the card shows one line of it. */}
          <span title={businessAddress(business)}>{businessAddress(business)}</span>
        </p>
        <RatingLine rating={business.rating} />
      </div>
    </article>
  );
}

/** Kept as drawn while its item is the same, so a further page draws only its own cards. */
export const BusinessCard = memo(BusinessCardContent);

function MarketCardContent({ listing }: { listing: MarketListing }) {
  return (
    <article className="discover-card">
      <Cover url={coverUrl(listing)} Icon={ShoppingBag} badge={marketBadge(listing)} />
      <div className="discover-card-body">
        <p className="discover-card-category">{listing.category.nameUz}</p>
        <h2 className="discover-card-title">{listing.title}</h2>
        <p className="discover-card-price">{marketPrice(listing)}</p>
        <p className="discover-card-seller">
          <Avatar src={listing.seller.avatarUrl} name={listing.seller.displayName} size="xs" />
          <span>{listing.seller.displayName}</span>
        </p>
      </div>
    </article>
  );
}

/** Kept as drawn while its item is the same, so a further page draws only its own cards. */
export const MarketCard = memo(MarketCardContent);

function RentalCardContent({ listing }: { listing: RentalListing }) {
  return (
    <article className="discover-card">
      <Cover url={coverUrl(listing)} Icon={PackageOpen} badge={listing.family} />
      <div className="discover-card-body">
        <p className="discover-card-category">{listing.category.nameUz}</p>
        <h2 className="discover-card-title">{listing.title}</h2>
        <p className="discover-card-price">{rentalPrice(listing)}</p>
        <RatingLine rating={listing.stats.rating} />
      </div>
    </article>
  );
}

/** Kept as drawn while its item is the same, so a further page draws only its own cards. */
export const RentalCard = memo(RentalCardContent);

interface ResultsProps<T> {
  readonly query: UseInfiniteQueryResult<InfiniteData<Page<T>>>;
  /** The page's scrolling element, which the windowed grid follows. */
  readonly scroller: HTMLElement | null;
  readonly renderCard: (item: T) => ReactNode;
  readonly keyOf: (item: T) => string;
}

// Cards drawn beyond the visible part, so a quick scroll finds them ready.
const DRAWN_BEYOND_VIEW_PX = 800;

function Results<T>({ query, scroller, renderCard, keyOf }: ResultsProps<T>) {
  const items = query.data?.pages.flatMap((page) => page.items) ?? [];
  if (query.data === undefined) {
    if (query.isError) {
      return (
        <EmptyState
          role="alert"
          icon={<TriangleAlert aria-hidden="true" />}
          title={DISCOVER_TEXTS.failed}
        >
          <Button onClick={() => void query.refetch()}>{DISCOVER_TEXTS.retry}</Button>
        </EmptyState>
      );
    }
    return (
      <p className="discover-loading" role="status">
        <LoaderCircle className="discover-spinner" aria-hidden="true" />
        {DISCOVER_TEXTS.loading}
      </p>
    );
  }
  if (items.length === 0) {
    return (
      <EmptyState
        icon={<SearchX aria-hidden="true" />}
        title={DISCOVER_TEXTS.empty}
        description={DISCOVER_TEXTS.emptyHint}
      />
    );
  }
  return (
    <>
      {scroller === null ? null : (
        // Only the cards near the view are in the page: thousands of loaded cards would make
        // every further page lay out and paint them all again.
        <VirtuosoGrid
          customScrollParent={scroller}
          data={items}
          computeItemKey={(_index, item) => keyOf(item)}
          itemContent={(_index, item) => renderCard(item)}
          listClassName="discover-grid"
          itemClassName="discover-grid-cell"
          increaseViewportBy={DRAWN_BEYOND_VIEW_PX}
        />
      )}
      {query.hasNextPage ? (
        <div className="discover-more">
          <Button
            disabled={query.isFetchingNextPage}
            aria-busy={query.isFetchingNextPage}
            onClick={() => void query.fetchNextPage()}
          >
            {query.isFetchingNextPage ? (
              <LoaderCircle className="discover-spinner" aria-hidden="true" />
            ) : null}
            {DISCOVER_TEXTS.more}
          </Button>
        </div>
      ) : null}
    </>
  );
}

/** The catalogue of businesses, goods and rentals, one section at a time. */
export function DiscoverPage() {
  const [selected, setSelected] = useState<DiscoverSectionId>('business');
  const [text, setText] = useState('');
  const search = useDeferredValue(text.trim());
  const searchId = useId();
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const businesses = useCatalogue('business', selected, search, listBusinesses);
  const goods = useCatalogue('marketplace', selected, search, listMarketplaceListings);
  const rentals = useCatalogue('rental', selected, search, listRentalListings);

  return (
    <main ref={setScroller} className="section-page discover-page">
      <div className="page-body">
        <PageHeader title={DISCOVER_TEXTS.title} description={DISCOVER_TEXTS.description} />
        <div className="discover-toolbar">
          <div className="discover-sections" role="group" aria-label={DISCOVER_TEXTS.sections}>
            {DISCOVER_SECTIONS.map(({ id, label, line, Icon }) => (
              <button
                key={id}
                type="button"
                className="discover-section"
                aria-pressed={id === selected}
                onClick={() => {
                  setSelected(id);
                }}
              >
                <Icon aria-hidden="true" />
                <span className="discover-section-copy">
                  <span className="discover-section-label">{label}</span>
                  <span className="discover-section-line">{line}</span>
                </span>
              </button>
            ))}
          </div>
          <label className="visually-hidden" htmlFor={searchId}>
            {DISCOVER_TEXTS.searchLabel}
          </label>
          <input
            id={searchId}
            type="search"
            className="discover-search"
            placeholder={DISCOVER_TEXTS.searchHint}
            value={text}
            onChange={(event) => {
              setText(event.target.value);
            }}
          />
        </div>
        <section className="discover-results">
          {selected === 'business' ? (
            <Results
              query={businesses}
              scroller={scroller}
              keyOf={(item) => item.id}
              renderCard={(item) => <BusinessCard business={item} />}
            />
          ) : selected === 'marketplace' ? (
            <Results
              query={goods}
              scroller={scroller}
              keyOf={(item) => item.id}
              renderCard={(item) => <MarketCard listing={item} />}
            />
          ) : (
            <Results
              query={rentals}
              scroller={scroller}
              keyOf={(item) => item.id}
              renderCard={(item) => <RentalCard listing={item} />}
            />
          )}
        </section>
      </div>
    </main>
  );
}
