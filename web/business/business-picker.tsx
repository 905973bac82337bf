// The first page of the business rail: the viewer's businesses to search and open, and the
// operations consoles the viewer's role opens.
import { BadgeCheck, Bike, CarTaxiFront, Plus, Search, Store } from 'lucide-react';
import { useId, useState } from 'react';
import type { Business, OperationsRole } from '../service/types';
import { Button, EmptyState, nameInitials, PageHeader } from '../kit';

export type OperationConsole = 'delivery' | 'taxi';

export const PICKER_TEXTS = {
  title: 'Biznes',
  description: 'Biznesingizni yoki sizga biriktirilgan operatsion markazni tanlang',
  create: 'Yangi biznes',
  searchLabel: 'Bizneslarni qidirish',
  searchPlaceholder: "Biznes nomi, yo'nalish yoki manzil bo'yicha qidiring",
  countSuffix: ' ta biznes',
  operationsTitle: 'Operatsion markazlar',
  operationsText: 'Sizga berilgan dispetcherlik ruxsatlari',
  businessesTitle: 'Siz ishlaydigan bizneslar',
  businessesText: 'Biznes tafsilotlari va kundalik boshqaruvini oching',
  noAddress: 'Manzil hali kiritilmagan',
  verified: 'Tasdiqlangan biznes',
  owner: 'Egasi',
  member: "Jamoa a'zosi",
  open: 'Ochiq',
  closed: 'Yopiq',
  noMatch: 'Mos biznes topilmadi',
  noMatchText: "Qidiruv so'zini o'zgartirib ko'ring.",
  none: 'Hali biznes ulanmagan',
  noneText: 'Yangi biznes yarating va jamoangiz bilan ishni boshlang.',
  createFirst: 'Biznes yaratish',
} as const;

const CONSOLES = {
  delivery: {
    eyebrow: 'TAVLO OPERATIONS',
    title: 'Yetkazish markazi',
    text: "Buyurtmalar, kuryerlar va yo'nalishlarni boshqaring.",
    roles: ['DELIVERY', 'BOTH'],
    Icon: Bike,
  },
  taxi: {
    eyebrow: 'TAVLO TAXI CONTROL',
    title: 'Taksi dispetcher markazi',
    text: 'Safarlar, haydovchilar va murojaatlarni boshqaring.',
    roles: ['TAXI', 'BOTH'],
    Icon: CarTaxiFront,
  },
} as const satisfies Record<
  OperationConsole,
  { readonly roles: readonly OperationsRole[] } & Record<string, unknown>
>;

/** The consoles an operations role opens, in the order they are shown. */
export function consolesOf(role: OperationsRole): OperationConsole[] {
  return (['delivery', 'taxi'] as const).filter((id) =>
    (CONSOLES[id].roles as readonly OperationsRole[]).includes(role),
  );
}

const lower = (text: string) => text.toLocaleLowerCase('uz');

/** Businesses whose name, category and address contain the query; an empty query keeps all. */
export function matchBusinesses(businesses: readonly Business[], query: string): Business[] {
  const needle = lower(query.trim());
  if (needle === '') return [...businesses];
  return businesses.filter((business) =>
    lower(
      [business.name, business.category.nameUz, business.location?.address ?? ''].join(' '),
    ).includes(needle),
  );
}

export function pickerRole(business: Business): string {
  if (business.viewer.isOwner) return PICKER_TEXTS.owner;
  return business.viewer.staffRole ?? PICKER_TEXTS.member;
}

function BusinessPicture({ business }: { readonly business: Business }) {
  const media = business.media[0];
  const source = media?.thumbUrl ?? media?.url ?? null;
  return (
    <span className="business-card-avatar" aria-hidden="true">
      {source === null ? nameInitials(business.name) : <img src={source} alt="" />}
    </span>
  );
}

export interface BusinessPickerProps {
  readonly businesses: readonly Business[];
  readonly operationsRole: OperationsRole;
  readonly onSelectBusiness: (id: string) => void;
  readonly onSelectOperation: (console: OperationConsole) => void;
  readonly onCreateBusiness: () => void;
}

export function BusinessPicker({
  businesses,
  operationsRole,
  onSelectBusiness,
  onSelectOperation,
  onCreateBusiness,
}: BusinessPickerProps) {
  const [query, setQuery] = useState('');
  const ids = useId();
  const shown = matchBusinesses(businesses, query);
  const consoles = consolesOf(operationsRole);

  return (
    <main className="business-picker-page section-page">
      <div className="page-body page-body-wide">
        <PageHeader
          title={PICKER_TEXTS.title}
          description={PICKER_TEXTS.description}
          actions={
            <Button onClick={onCreateBusiness}>
              <Plus aria-hidden="true" size={16} />
              {PICKER_TEXTS.create}
            </Button>
          }
        />
        <div className="business-picker-search">
          <label className="business-search-field">
            <Search aria-hidden="true" size={16} />
            <input
              type="search"
              aria-label={PICKER_TEXTS.searchLabel}
              placeholder={PICKER_TEXTS.searchPlaceholder}
              value={query}
              onChange={(event) => {
                setQuery(event.target.value);
              }}
            />
          </label>
          <span className="business-picker-count">
            {businesses.length}
            {PICKER_TEXTS.countSuffix}
          </span>
        </div>

        {consoles.length > 0 ? (
          <section className="business-picker-section" aria-labelledby={`${ids}-operations`}>
            <header>
              <h2 id={`${ids}-operations`}>{PICKER_TEXTS.operationsTitle}</h2>
              <p>{PICKER_TEXTS.operationsText}</p>
            </header>
            <div className="business-card-grid">
              {consoles.map((id) => {
                const card = CONSOLES[id];
                return (
                  <button
                    key={id}
                    type="button"
                    className="business-card business-operation-card"
                    onClick={() => {
                      onSelectOperation(id);
                    }}
                  >
                    <card.Icon aria-hidden="true" size={28} />
                    <span className="business-eyebrow">{card.eyebrow}</span>
                    <strong>{card.title}</strong>
                    <span>{card.text}</span>
                  </button>
                );
              })}
            </div>
          </section>
        ) : null}

        <section className="business-picker-section" aria-labelledby={`${ids}-businesses`}>
          <header>
            <h2 id={`${ids}-businesses`}>{PICKER_TEXTS.businessesTitle}</h2>
            <p>{PICKER_TEXTS.businessesText}</p>
          </header>
          {shown.length > 0 ? (
            <ul className="business-card-grid">
              {shown.map((business) => (
                <li key={business.id}>
                  <button
                    type="button"
                    className="business-card"
                    onClick={() => {
                      onSelectBusiness(business.id);
                    }}
                  >
                    <BusinessPicture business={business} />
                    <span className="business-card-copy">
                      <strong className="business-card-name">
                        {business.name}
                        {business.isVerified ? (
                          <BadgeCheck
                            role="img"
                            aria-label={PICKER_TEXTS.verified}
                            size={16}
                            className="business-verified"
                          />
                        ) : null}
                      </strong>
                      <span>
                        {business.category.nameUz} · {pickerRole(business)}
                      </span>
                      <span>{business.location?.address ?? PICKER_TEXTS.noAddress}</span>
                    </span>
                    <span className="business-card-state" data-open={business.isOpenNow}>
                      {business.isOpenNow ? PICKER_TEXTS.open : PICKER_TEXTS.closed}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          ) : businesses.length > 0 ? (
            <EmptyState
              icon={<Search aria-hidden="true" />}
              title={PICKER_TEXTS.noMatch}
              description={PICKER_TEXTS.noMatchText}
            />
          ) : (
            <EmptyState
              icon={<Store aria-hidden="true" />}
              title={PICKER_TEXTS.none}
              description={PICKER_TEXTS.noneText}
            >
              <Button onClick={onCreateBusiness}>{PICKER_TEXTS.createFirst}</Button>
            </EmptyState>
          )}
        </section>
      </div>
    </main>
  );
}
