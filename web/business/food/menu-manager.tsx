// The venue's menu by section, with a stock switch per dish.
import { useQuery } from '@tanstack/react-query';
import { ImageOff, Loader2 } from 'lucide-react';
import { getFoodVenueMenu } from '../../service/endpoints';
import type { MenuItem, MenuSection } from '../../service/types';
import { Button, formatPrice, joinClassNames } from '../../kit';
import { BusinessLoadError, RETRY_TEXT } from '../shared/business-load-error';
import { foodKeys } from './food-model';
import { OPERATION_ACTION_ATTRIBUTE, OPERATION_ID_ATTRIBUTE } from '../shared/operation-focus';
import { useOperationBegin } from '../shared/operation-focus-context';
import { memo } from 'react';
import {
  useVenueSwitches,
  type VenueSwitchOutcome,
  type VenueSwitches,
} from './use-venue-switches';

export const MENU_TEXTS = {
  region: 'Restoran menyusi',
  loading: ' Menyu yuklanmoqda…',
  failed: 'Menyu yuklanmadi.',
  stale: "Menyu yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  empty: "Menyu hali bo'sh",
  emptyText: "Yuqoridagi tugma orqali birinchi taomni qo'shing.",
  otherSection: 'Boshqa',
  noDescription: 'Tavsif kiritilmagan',
  inStock: 'Bor',
  outOfStock: "Yo'q",
  switchedOff: "Taom menyuda o'chirilgan.",
  saving: 'Mavjudlik saqlanmoqda…',
  failedSave: 'Mavjudlik saqlanmadi.',
  saved: 'Mavjudlik saqlandi',
} as const;

interface MenuRowProps {
  readonly item: MenuItem;
  readonly canManage: boolean;
  readonly latest: VenueSwitchOutcome | undefined;
  readonly run: VenueSwitches['run'];
}

// A row draws again only when its dish, its rights or its own change moved on.
const sameRow = (before: MenuRowProps, after: MenuRowProps) =>
  before.item === after.item &&
  before.canManage === after.canManage &&
  before.run === after.run &&
  before.latest?.status === after.latest?.status &&
  before.latest?.submittedAt === after.latest?.submittedAt;

const MenuRow = memo(function MenuRow({ item, canManage, latest, run }: MenuRowProps) {
  const begin = useOperationBegin();
  const running = latest?.status === 'pending';
  const feedbackId = `menu-item-feedback-${item.id}`;
  const send = (next: boolean, action: string) => {
    const finish = begin?.(item.id, null, action);
    run({ kind: 'stock', itemId: item.id, next }, finish);
  };
  let feedback;
  if (!item.isAvailable) {
    feedback = <p id={feedbackId}>{MENU_TEXTS.switchedOff}</p>;
  } else if (running) {
    feedback = (
      <p id={feedbackId} role="status">
        {MENU_TEXTS.saving}
      </p>
    );
  } else if (latest?.status === 'error' && latest.input.kind === 'stock') {
    const retryValue = latest.input.next;
    feedback = (
      <p id={feedbackId}>
        <span role="alert">{MENU_TEXTS.failedSave}</span>{' '}
        <Button
          variant="secondary"
          aria-label={`${item.name}: qayta urinish`}
          disabled={!canManage}
          {...{ [OPERATION_ACTION_ATTRIBUTE]: 'retry' }}
          onClick={() => {
            send(retryValue, 'retry');
          }}
        >
          {RETRY_TEXT}
        </Button>
      </p>
    );
  } else if (latest?.status === 'success') {
    feedback = (
      <p id={feedbackId} role="status">
        {MENU_TEXTS.saved}
      </p>
    );
  } else {
    feedback = <p id={feedbackId} />;
  }
  const photo = item.photo?.thumbUrl ?? item.photo?.url ?? null;
  return (
    <li
      className={joinClassNames('menu-item', !item.isOrderable && 'menu-item-unavailable')}
      tabIndex={-1}
      {...{ [OPERATION_ID_ATTRIBUTE]: item.id }}
    >
      {photo === null ? (
        <span className="menu-item-photo menu-item-placeholder" aria-hidden="true">
          <ImageOff size={18} />
        </span>
      ) : (
        <img className="menu-item-photo" src={photo} alt="" />
      )}
      <div className="menu-item-text">
        <strong>{item.name}</strong>
        <p>{item.description ?? MENU_TEXTS.noDescription}</p>
        <span className="menu-item-price">{formatPrice(item.priceTiyin)}</span>
      </div>
      <div className="menu-item-stock">
        <button
          type="button"
          role="switch"
          className="menu-stock-switch"
          aria-checked={item.isOrderable}
          aria-label={`${item.name}: mavjudlik`}
          aria-describedby={feedbackId}
          disabled={running || !item.isAvailable || !canManage}
          {...{ [OPERATION_ACTION_ATTRIBUTE]: 'stock' }}
          onClick={() => {
            send(!item.isOrderable, 'stock');
          }}
        >
          {item.isOrderable ? MENU_TEXTS.inStock : MENU_TEXTS.outOfStock}
        </button>
        {feedback}
      </div>
    </li>
  );
}, sameRow);

interface MenuSectionProps {
  readonly section: MenuSection;
  readonly canManage: boolean;
  readonly latest: VenueSwitches['latest'];
  readonly run: VenueSwitches['run'];
}

// A section draws again only when one of its own dishes or their changes moved on.
const sameSection = (before: MenuSectionProps, after: MenuSectionProps) =>
  before.section === after.section &&
  before.canManage === after.canManage &&
  before.run === after.run &&
  before.section.items.every((item) => {
    const was = before.latest.get(item.id);
    const is = after.latest.get(item.id);
    return was?.status === is?.status && was?.submittedAt === is?.submittedAt;
  });

const MenuSectionRows = memo(function MenuSectionRows({
  section,
  canManage,
  latest,
  run,
}: MenuSectionProps) {
  return (
    <section className="menu-section" aria-label={section.title ?? MENU_TEXTS.otherSection}>
      <h3>
        {section.title ?? MENU_TEXTS.otherSection}{' '}
        <span className="menu-section-count">{`${String(section.items.length)} ta`}</span>
      </h3>
      <ul>
        {section.items.map((item) => (
          <MenuRow
            key={item.id}
            item={item}
            canManage={canManage}
            latest={latest.get(item.id)}
            run={run}
          />
        ))}
      </ul>
    </section>
  );
}, sameSection);

/** The venue's whole menu by section, with a stock switch per dish. */
export function MenuManager({
  venueId,
  canManage,
}: {
  readonly venueId: string;
  readonly canManage: boolean;
}) {
  const begin = useOperationBegin();
  const switches = useVenueSwitches(venueId);
  const menu = useQuery({
    queryKey: foodKeys.menu(venueId),
    queryFn: () => getFoodVenueMenu(venueId),
  });
  const items = menu.data?.items ?? [];
  let body;
  if (menu.data === undefined && menu.isPending) {
    body = (
      <p className="business-loading" role="status">
        <Loader2 className="spin" aria-hidden="true" size={18} />
        {MENU_TEXTS.loading}
      </p>
    );
  } else if (menu.data === undefined || items.length === 0) {
    body = menu.isError ? null : (
      <div className="business-card-empty">
        <strong>{MENU_TEXTS.empty}</strong>
        <p>{MENU_TEXTS.emptyText}</p>
      </div>
    );
  } else {
    body = menu.data.sections.map((section, index) => (
      <MenuSectionRows
        key={section.title ?? `other-${String(index)}`}
        section={section}
        canManage={canManage}
        latest={switches.latest}
        run={switches.run}
      />
    ));
  }
  return (
    <section className="menu-manager" aria-label={MENU_TEXTS.region}>
      {menu.isError ? (
        <BusinessLoadError
          message={items.length === 0 ? MENU_TEXTS.failed : MENU_TEXTS.stale}
          pending={menu.isFetching}
          retry={() => {
            const finish = begin?.('load-error') ?? (() => undefined);
            void menu.refetch().finally(finish);
          }}
        />
      ) : null}
      {body}
    </section>
  );
}
