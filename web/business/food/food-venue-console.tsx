// The restaurant section: order taking, the kitchen's board and the menu.
import '../shared/business-day.css';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { ChefHat, Loader2, Plus } from 'lucide-react';
import { useState } from 'react';
import { toast } from 'sonner';
import { listMyFoodVenues, updateFoodVenue } from '../../service/endpoints';
import type { FoodVenue, ManagedBusiness } from '../../service/types';
import { Button, useDialogSession } from '../../kit';
import { AddDishDialog } from './add-dish-dialog';
import { BusinessLoadError, RETRY_TEXT } from '../shared/business-load-error';
import { closeAndRestoreFocus } from '../shared/close-and-restore-focus';
import { foodKeys } from './food-model';
import { FoodOrdersBoard } from './food-orders-board';
import { MenuManager } from './menu-manager';
import { OPERATION_ACTION_ATTRIBUTE, OPERATION_ID_ATTRIBUTE } from '../shared/operation-focus';
import { useOperationBegin } from '../shared/operation-focus-context';
import { ACCEPTING_RECORD, useVenueSwitches } from './use-venue-switches';

export const FOOD_TEXTS = {
  region: 'Restoran boshqaruvi',
  loading: ' Restoran boshqaruvi yuklanmoqda…',
  failed: "Restoran ma'lumotlari yuklanmadi.",
  stale: "Restoran holati yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  onboardingEyebrow: 'TAVLO FOOD',
  onboardingTitle: 'Biznesingizni restoran konsoliga ulang',
  onboardingText:
    'Jonli buyurtmalar, menyu, mavjudlik va tayyorlash vaqtini bitta ekrandan boshqaring.',
  enable: 'Restoran rejimini yoqish',
  enabled: 'Restoran boshqaruvi yoqildi',
  enableFailed: "Restoran boshqaruvini yoqib bo'lmadi",
  eyebrow: 'TAVLO FOOD / KITCHEN',
  lead: 'Buyurtma oqimi va menyu mavjudligini real vaqtda boshqaring.',
  accepting: 'Buyurtma olinmoqda',
  paused: 'Qabul pauzada',
  prep: ' daqiqa tayyorlash',
  pause: 'Pauza',
  pauseLabel: "Buyurtma qabul qilishni pauzaga qo'yish",
  resume: 'Davom etish',
  resumeLabel: 'Buyurtma qabul qilishni davom ettirish',
  saving: 'Holat saqlanmoqda…',
  failedSave: 'Holat saqlanmadi.',
  saved: 'Holat saqlandi',
  ordersTab: ' Buyurtmalar',
  menuTab: ' Menyu',
  addDish: " Taom qo'shish",
} as const;

type Tab = 'orders' | 'menu';

function AcceptingBlock({ venue }: { readonly venue: FoodVenue }) {
  const begin = useOperationBegin();
  const switches = useVenueSwitches(venue.id);
  const latest = switches.latest.get(ACCEPTING_RECORD);
  const running = latest?.status === 'pending';
  const isStaff = venue.viewer.isStaff;
  const accepting = venue.availability.isAcceptingOrders;
  const send = (next: boolean, action: string) => {
    const finish = begin?.(ACCEPTING_RECORD, null, action);
    switches.run({ kind: 'accepting', next }, finish);
  };
  let feedback = null;
  if (running) feedback = <p role="status">{FOOD_TEXTS.saving}</p>;
  else if (latest?.status === 'error' && latest.input.kind === 'accepting') {
    const again = latest.input.next;
    feedback = (
      <div role="alert">
        <p>{FOOD_TEXTS.failedSave}</p>
        <Button
          variant="secondary"
          disabled={!isStaff}
          {...{ [OPERATION_ACTION_ATTRIBUTE]: 'retry' }}
          onClick={() => {
            send(again, 'retry');
          }}
        >
          {RETRY_TEXT}
        </Button>
      </div>
    );
  } else if (latest?.status === 'success') feedback = <p role="status">{FOOD_TEXTS.saved}</p>;
  return (
    <div
      className="food-accepting"
      tabIndex={-1}
      aria-busy={running || undefined}
      {...{ [OPERATION_ID_ATTRIBUTE]: ACCEPTING_RECORD }}
    >
      <div>
        <strong>{accepting ? FOOD_TEXTS.accepting : FOOD_TEXTS.paused}</strong>
        <small>{`${String(venue.terms.prepTimeMinutes)}${FOOD_TEXTS.prep}`}</small>
      </div>
      {/* The visible word leads the name, so speech input finds the button by what it shows. */}
      <Button
        variant={accepting ? 'secondary' : 'primary'}
        disabled={!isStaff || running}
        {...{ [OPERATION_ACTION_ATTRIBUTE]: 'toggle' }}
        onClick={() => {
          send(!accepting, 'toggle');
        }}
      >
        {accepting ? FOOD_TEXTS.pause : FOOD_TEXTS.resume}
        <span className="visually-hidden">
          {`: ${accepting ? FOOD_TEXTS.pauseLabel : FOOD_TEXTS.resumeLabel}`}
        </span>
      </Button>
      {feedback}
    </div>
  );
}

function Onboarding({ business }: { readonly business: ManagedBusiness }) {
  const client = useQueryClient();
  const enable = useMutation({
    mutationFn: () =>
      updateFoodVenue(business.id, { isListed: true, acceptsDelivery: true, acceptsPickup: true }),
    onSuccess: async () => {
      toast.success(FOOD_TEXTS.enabled);
      await client.invalidateQueries({ queryKey: foodKeys.venues, exact: true });
    },
    onError: () => {
      toast.error(FOOD_TEXTS.enableFailed);
    },
  });
  return (
    <section className="restaurant-onboarding" aria-label={FOOD_TEXTS.region}>
      <span className="business-eyebrow">{FOOD_TEXTS.onboardingEyebrow}</span>
      <h2>{FOOD_TEXTS.onboardingTitle}</h2>
      <p>{FOOD_TEXTS.onboardingText}</p>
      <Button
        disabled={enable.isPending}
        onClick={() => {
          enable.mutate();
        }}
      >
        {enable.isPending ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
        {FOOD_TEXTS.enable}
      </Button>
    </section>
  );
}

/** The restaurant section: order taking, the kitchen's board and the menu. */
export default function FoodVenueConsole({ business }: { readonly business: ManagedBusiness }) {
  const begin = useOperationBegin();
  const [tab, setTab] = useState<Tab>('orders');
  const adding = useDialogSession<true>();
  const venues = useQuery({ queryKey: foodKeys.venues, queryFn: listMyFoodVenues });
  const venue = venues.data?.find((entry) => entry.id === business.id);
  const retry = () => {
    const finish = begin?.('load-error') ?? (() => undefined);
    void venues.refetch().finally(finish);
  };

  if (venues.isPending) {
    return (
      <section className="food-console" aria-label={FOOD_TEXTS.region}>
        <p className="business-loading" role="status">
          <Loader2 className="spin" aria-hidden="true" size={18} />
          {FOOD_TEXTS.loading}
        </p>
      </section>
    );
  }
  if (venue === undefined) {
    if (venues.isError) {
      return (
        <section className="food-console" aria-label={FOOD_TEXTS.region}>
          <BusinessLoadError
            message={FOOD_TEXTS.failed}
            pending={venues.isFetching}
            retry={retry}
          />
        </section>
      );
    }
    return <Onboarding business={business} />;
  }
  const isStaff = venue.viewer.isStaff;
  return (
    <section className="food-console" aria-label={FOOD_TEXTS.region}>
      {venues.isError ? (
        <BusinessLoadError message={FOOD_TEXTS.stale} pending={venues.isFetching} retry={retry} />
      ) : null}
      <header className="business-section-heading food-heading">
        <div>
          <span className="business-eyebrow">{FOOD_TEXTS.eyebrow}</span>
          <h2>{FOOD_TEXTS.region}</h2>
          <p>{FOOD_TEXTS.lead}</p>
        </div>
        <AcceptingBlock venue={venue} />
      </header>
      <div className="food-tabs">
        <Button
          variant={tab === 'orders' ? 'primary' : 'ghost'}
          aria-pressed={tab === 'orders'}
          onClick={() => {
            setTab('orders');
          }}
        >
          <ChefHat aria-hidden="true" size={16} />
          {FOOD_TEXTS.ordersTab}
        </Button>
        <Button
          variant={tab === 'menu' ? 'primary' : 'ghost'}
          aria-pressed={tab === 'menu'}
          onClick={() => {
            setTab('menu');
          }}
        >
          {FOOD_TEXTS.menuTab}
        </Button>
        {tab === 'menu' && isStaff ? (
          <Button
            variant="secondary"
            onClick={() => {
              adding.open(true);
            }}
          >
            <Plus aria-hidden="true" size={16} />
            {FOOD_TEXTS.addDish}
          </Button>
        ) : null}
      </div>
      {tab === 'orders' ? (
        <FoodOrdersBoard venueId={venue.id} />
      ) : (
        <MenuManager venueId={venue.id} canManage={isStaff} />
      )}
      {adding.session === null ? null : (
        <AddDishDialog
          key={adding.session.id}
          venueId={venue.id}
          onClose={() => {
            closeAndRestoreFocus(adding.dismiss, null, null);
          }}
        />
      )}
    </section>
  );
}
