// One food order as the kitchen sees it, with at most two of its next steps.
import { Bike, Loader2, Phone, Store } from 'lucide-react';
import { motion, type Transition } from 'motion/react';
import { openLinkExternally } from '../../service/native/opener';
import type { FoodOrder } from '../../service/types';
import { Button, formatPrice, phoneHref } from '../../kit';
import { actionLabel, clockTime } from '../appointments/appointment-model';
import { orderCardActions } from './food-model';
import { OPERATION_ACTION_ATTRIBUTE, OPERATION_ID_ATTRIBUTE } from '../shared/operation-focus';

export interface FoodOrderCardProps {
  readonly order: FoodOrder;
  readonly pending: boolean;
  /** Absent on read-only cards (history). */
  readonly onAction?: (action: string) => void;
  /** The lane move; absent for cards that never move. */
  readonly layoutTransition?: Transition;
}

/** One order as the kitchen sees it, with at most two of its next steps. */
export function FoodOrderCard({ order, pending, onAction, layoutTransition }: FoodOrderCardProps) {
  const actions = onAction === undefined ? [] : orderCardActions(order.viewer.actions);
  const courier = order.fulfilment === 'COURIER';
  return (
    <motion.article
      layout={layoutTransition === undefined ? false : 'position'}
      layoutId={layoutTransition === undefined ? undefined : order.id}
      transition={layoutTransition}
      className="food-order-card"
      tabIndex={-1}
      aria-label={`#${order.code} · ${order.contact.customerName}`}
      aria-busy={pending || undefined}
      {...{ [OPERATION_ID_ATTRIBUTE]: order.id }}
    >
      <header className="food-order-head">
        <strong>#{order.code}</strong>
        <time dateTime={order.createdAt}>{clockTime(order.createdAt)}</time>
        <span className="food-order-total">{formatPrice(order.price.totalTiyin)}</span>
      </header>
      <div className="food-order-customer">
        <span className="food-order-avatar" aria-hidden="true">
          {Array.from(order.customer.displayName)[0] ?? ''}
        </span>
        <span>{order.contact.customerName}</span>
        <a
          href={phoneHref(order.contact.customerPhone)}
          onClick={(event) => {
            openLinkExternally(event, phoneHref(order.contact.customerPhone));
          }}
        >
          <Phone aria-hidden="true" size={12} />
          {order.contact.customerPhone}
        </a>
        {courier ? (
          <Bike aria-label="Kuryer" role="img" size={16} />
        ) : (
          <Store aria-label="Olib ketish" role="img" size={16} />
        )}
      </div>
      <ul className="food-order-items">
        {order.items.map((item) => (
          <li key={item.id}>{`${String(item.quantity)}× ${item.name}`}</li>
        ))}
      </ul>
      {actions.length > 0 ? (
        <div className="food-order-actions">
          {actions.map((word, index) => (
            <Button
              key={word}
              variant={index === 0 ? 'primary' : 'secondary'}
              disabled={pending}
              {...{ [OPERATION_ACTION_ATTRIBUTE]: word }}
              onClick={() => {
                onAction?.(word);
              }}
            >
              {pending ? <Loader2 className="spin" aria-hidden="true" size={14} /> : null}
              {actionLabel(word)}
            </Button>
          ))}
        </div>
      ) : null}
    </motion.article>
  );
}
