// The switch in the hub's top line that opens or closes the business now.
import { useQueryClient } from '@tanstack/react-query';
import { setBusinessOpen } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { Business } from '../service/types';
import { Button } from '../kit';
import { RETRY_TEXT } from './shared/business-load-error';
import { businessKeys, businessMutationKeys, patchBusinessCaches } from './shared/business-queries';
import { useOperationBegin } from './shared/operation-focus-context';
import {
  SESSION_CLOSED_TEXT,
  startTrackedChange,
  useTrackedChanges,
  type TrackedMember,
} from './shared/tracked-change';

export const AVAILABILITY_TEXTS = {
  group: 'Biznes ochiqligi',
  open: 'Ochiq',
  closed: 'Yopiq',
  line: "Mijozlarga ko'rinadigan holat",
  closeLabel: 'Biznesni yopish',
  openLabel: 'Biznesni ochish',
  close: 'Yopish',
  openAction: 'Ochish',
  saving: 'Holat saqlanmoqda…',
  failed: 'Holat saqlanmadi.',
  saved: 'Holat saqlandi',
  checking: 'Tekshirilmoqda…',
  unconfirmed: 'Holat tasdiqlanmadi.',
} as const;

interface AvailabilityInput {
  readonly businessId: string;
  readonly isOpen: boolean;
}

export function availabilityMember(
  businessId: string,
  viewerId: string,
): TrackedMember<AvailabilityInput, Business> {
  return {
    mutationKey: businessMutationKeys.availability(businessId, viewerId),
    record: (input) => input.businessId,
    refusal: SESSION_CLOSED_TEXT,
    patchedKeys: (input) => [businessKeys.detail(input.businessId), businessKeys.mine],
    request: (input) => setBusinessOpen(input.businessId, input.isOpen),
    patch: (client, input, answer) => {
      patchBusinessCaches(client, input.businessId, {
        isOpenNow: answer.isOpenNow,
        closedUntil: answer.closedUntil,
        updatedAt: answer.updatedAt,
      });
    },
    afterPatch: (client) => {
      void client.invalidateQueries({ queryKey: businessKeys.mine, exact: true });
    },
  };
}

export interface BusinessAvailabilityControlProps {
  readonly business: Business;
  readonly ready: boolean;
  readonly loading: boolean;
}

/** The switch that opens or closes the business now. */
export function BusinessAvailabilityControl({
  business,
  ready,
  loading,
}: BusinessAvailabilityControlProps) {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const begin = useOperationBegin();
  const member = availabilityMember(business.id, viewerId);
  const latest = useTrackedChanges<AvailabilityInput, Business>(member.mutationKey).get(
    business.id,
  );
  // Any staff role may switch; the owner always may, whatever the staff flag says.
  const allowed = ready && (business.viewer.isStaff || business.viewer.isOwner);
  const pending = latest?.status === 'pending';
  const open = business.isOpenNow;

  const send = (isOpen: boolean) => {
    if (!allowed) return;
    const finish = begin?.('availability') ?? (() => undefined);
    startTrackedChange(client, member, viewerId, { businessId: business.id, isOpen }, finish);
  };

  let feedback = null;
  if (!ready) {
    feedback = (
      <p role="status">{loading ? AVAILABILITY_TEXTS.checking : AVAILABILITY_TEXTS.unconfirmed}</p>
    );
  } else if (pending) {
    feedback = <p role="status">{AVAILABILITY_TEXTS.saving}</p>;
  } else if (latest?.status === 'error') {
    feedback = (
      <div role="alert" className="business-availability-failure">
        {AVAILABILITY_TEXTS.failed}{' '}
        <Button
          variant="ghost"
          data-operation-action="retry"
          disabled={!allowed}
          onClick={() => {
            send(latest.input.isOpen);
          }}
        >
          {RETRY_TEXT}
        </Button>
      </div>
    );
  } else if (latest?.status === 'success') {
    feedback = <p role="status">{AVAILABILITY_TEXTS.saved}</p>;
  }

  return (
    // The operation holds the retry too: focus stays here when the pressed retry unmounts.
    <div
      role="group"
      aria-label={AVAILABILITY_TEXTS.group}
      className="business-availability"
      data-operation-id="availability"
      tabIndex={-1}
    >
      <div className="business-availability-control">
        <span
          className="business-availability-mark"
          data-state={open ? 'open' : 'closed'}
          aria-hidden="true"
        />
        <span className="business-availability-copy">
          <strong>{open ? AVAILABILITY_TEXTS.open : AVAILABILITY_TEXTS.closed}</strong>
          <small>{AVAILABILITY_TEXTS.line}</small>
        </span>
        <Button
          variant="secondary"
          data-operation-action="toggle"
          aria-label={open ? AVAILABILITY_TEXTS.closeLabel : AVAILABILITY_TEXTS.openLabel}
          disabled={pending || !allowed}
          onClick={() => {
            send(!open);
          }}
        >
          {open ? AVAILABILITY_TEXTS.close : AVAILABILITY_TEXTS.openAction}
        </Button>
      </div>
      <div className="business-availability-feedback">{feedback}</div>
    </div>
  );
}
