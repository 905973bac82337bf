// The kitchen's board: live orders by lane, and finished or cancelled ones by filter.
import { useMutation, useMutationState, useQuery, useQueryClient } from '@tanstack/react-query';
import { Loader2, UtensilsCrossed } from 'lucide-react';
import { LayoutGroup } from 'motion/react';
import { useState } from 'react';
import { toast } from 'sonner';
import {
  FOOD_ORDER_PAGE_SIZE,
  listFoodVenueOrders,
  sendFoodOrderAction,
} from '../../service/endpoints';
import type { FoodOrder } from '../../service/types';
import { findOnPages, settleTransition } from '../../service/write-outcome';
import { EmptyState, useReducedMotion } from '../../kit';
import { BusinessLoadError } from '../shared/business-load-error';
import {
  ACTIVE_ORDERS,
  ORDER_FILTERS,
  ORDER_LANES,
  foodKeys,
  laneTransition,
  ordersOfFilter,
  storeFoodOrder,
} from './food-model';
import { FoodOrderCard } from './food-order-card';
import { useOperationBegin } from '../shared/operation-focus-context';

export const FOOD_ORDERS_REFETCH_MS = 20_000;
// Set on the document by the shell while the last input came from the keyboard.
const INPUT_ATTRIBUTE = 'data-input';

export const BOARD_TEXTS = {
  region: "Buyurtmalar ro'yxati",
  stale: "Buyurtmalar yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  failed: 'Buyurtmalar yuklanmadi.',
  loading: 'Buyurtmalar yuklanmoqda…',
  emptyLane: "Bu bosqichda buyurtma yo'q",
  none: 'Buyurtmalar topilmadi',
  updated: 'Buyurtma yangilandi',
  updateFailed: "Buyurtmani yangilab bo'lmadi",
} as const;

// Where each action puts an order, to tell an action done by an unanswered attempt.
const ORDER_RESULTS: Readonly<Record<string, string>> = {
  accept: 'ACCEPTED',
  start: 'PREPARING',
  ready: 'READY',
  complete: 'COMPLETED',
  reject: 'REJECTED',
  cancel: 'CANCELLED',
};

/** The order among the venue's orders of `status`, or null (also for an action with no result). */
async function readOrder(venueId: string, id: string, status: string | undefined) {
  if (status === undefined) return null;
  return findOnPages(
    (cursor) => listFoodVenueOrders(venueId, [status], cursor),
    (order) => order.id === id,
  );
}

interface ActionVariables {
  readonly order: FoodOrder;
  readonly action: string;
  readonly finish: () => void;
}

function useLaneTransition() {
  const reduced = useReducedMotion();
  const root = document.documentElement;
  const style = getComputedStyle(root);
  const keyboard = root.getAttribute(INPUT_ATTRIBUTE) === 'keyboard';
  const timing = laneTransition(
    style.getPropertyValue('--motion-panel'),
    style.getPropertyValue('--ease-in-out'),
    reduced || keyboard,
  );
  return timing;
}

/** The kitchen's live orders by lane, and the finished or cancelled ones by filter. */
export function FoodOrdersBoard({ venueId }: { readonly venueId: string }) {
  const client = useQueryClient();
  const begin = useOperationBegin();
  const [statuses, setStatuses] = useState(ACTIVE_ORDERS);
  const orders = useQuery({
    queryKey: foodKeys.ordersOf(venueId, statuses),
    queryFn: () => listFoodVenueOrders(venueId, statuses.split(',')),
    refetchInterval: FOOD_ORDERS_REFETCH_MS,
  });
  const transition = useLaneTransition();

  const action = useMutation({
    mutationKey: foodKeys.action(venueId),
    mutationFn: ({ order, action: word }: ActionVariables) =>
      settleTransition({
        name: `food order ${order.id} ${word}`,
        send: () => sendFoodOrderAction(order.id, word),
        read: () => readOrder(venueId, order.id, ORDER_RESULTS[word]),
        arrived: (current) => current.status === ORDER_RESULTS[word],
      }),
    onSuccess: async (answer) => {
      storeFoodOrder(client, venueId, answer);
      toast.success(BOARD_TEXTS.updated);
      await client.invalidateQueries({ queryKey: foodKeys.orders(venueId) });
    },
    onError: () => {
      toast.error(BOARD_TEXTS.updateFailed);
    },
    onSettled: (_answer, _error, variables) => {
      variables.finish();
    },
  });
  const pendingIds = new Set(
    useMutationState({
      filters: { mutationKey: foodKeys.action(venueId), status: 'pending' },
      select: (mutation) => (mutation.state.variables as ActionVariables | undefined)?.order.id,
    }).filter((id): id is string => id !== undefined),
  );

  // Only the first page is shown; no further page is asked for.
  const shown = ordersOfFilter((orders.data?.items ?? []).slice(0, FOOD_ORDER_PAGE_SIZE), statuses);
  const active = statuses === ACTIVE_ORDERS;

  let body;
  if (orders.data === undefined && orders.isError) {
    body = null;
  } else if (orders.data === undefined) {
    body = (
      <p className="business-loading" role="status">
        <Loader2 className="spin" aria-hidden="true" size={18} />
        {BOARD_TEXTS.loading}
      </p>
    );
  } else if (active) {
    body = (
      <LayoutGroup id={`orders-${venueId}`}>
        <div className="order-board">
          {ORDER_LANES.map((lane) => {
            const laneOrders = shown.filter((order) => lane.statuses.includes(order.status));
            return (
              <section key={lane.title} className="order-lane" aria-label={lane.title}>
                <h3>
                  {lane.title} <span className="order-lane-count">{laneOrders.length}</span>
                </h3>
                {laneOrders.length === 0 ? (
                  <p className="order-lane-empty">{BOARD_TEXTS.emptyLane}</p>
                ) : (
                  laneOrders.map((order) => (
                    <FoodOrderCard
                      key={order.id}
                      order={order}
                      pending={pendingIds.has(order.id)}
                      layoutTransition={transition}
                      onAction={(word) => {
                        const finish = begin?.(order.id, null, word) ?? (() => undefined);
                        action.mutate({ order, action: word, finish });
                      }}
                    />
                  ))
                )}
              </section>
            );
          })}
        </div>
      </LayoutGroup>
    );
  } else if (shown.length === 0) {
    body = (
      <EmptyState
        className="business-compact-state"
        icon={<UtensilsCrossed aria-hidden="true" />}
        title={BOARD_TEXTS.none}
      />
    );
  } else {
    body = (
      <div className="order-history">
        {shown.map((order) => (
          <FoodOrderCard key={order.id} order={order} pending={false} />
        ))}
      </div>
    );
  }

  return (
    <section className="food-orders" aria-label={BOARD_TEXTS.region}>
      <div className="order-filters" role="group" aria-label="Buyurtma filtri">
        {ORDER_FILTERS.map((filter) => (
          <button
            key={filter.statuses}
            type="button"
            className="business-chip"
            aria-pressed={statuses === filter.statuses}
            onClick={() => {
              setStatuses(filter.statuses);
            }}
          >
            {filter.label}
          </button>
        ))}
      </div>
      {orders.isError ? (
        <BusinessLoadError
          message={orders.data === undefined ? BOARD_TEXTS.failed : BOARD_TEXTS.stale}
          pending={orders.isFetching}
          retry={() => {
            const finish = begin?.('load-error') ?? (() => undefined);
            void orders.refetch().finally(finish);
          }}
        />
      ) : null}
      {body}
    </section>
  );
}
