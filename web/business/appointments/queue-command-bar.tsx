// The live queue's bar: who is served, how many wait, open or close, and call the next.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { callNextInQueue, getBusinessQueue, setBusinessQueueOpen } from '../../service/endpoints';
import { LATE_WRITE_SETTLE_MS, outcomeUnknown, pageClock } from '../../service/write-outcome';
import type { QueueState } from '../../service/types';
import { Button } from '../../kit';
import { dayKeys, invalidateBusinessDay } from './appointment-model';

export const QUEUE_TEXTS = {
  nowServing: 'HOZIR XIZMATDA',
  notStarted: 'Hali boshlanmadi',
  waiting: 'Kutmoqda',
  issued: 'Bugun berildi',
  capacity: "Sig'im",
  unlimited: '∞',
  close: 'Qabulni yopish',
  open: 'Qabulni ochish',
  opened: 'Navbat ochildi',
  closed: 'Navbat yopildi',
  openFailed: "Navbat holatini o'zgartirib bo'lmadi",
  callNext: 'Keyingisini chaqirish',
  nobody: "Kutayotgan mijoz yo'q",
  callFailed: "Keyingi navbatni chaqirib bo'lmadi",
} as const;

// How soon a look at the queue that failed is made again.
const LOOK_AGAIN_MS = 5_000;

/**
 * A call whose outcome is not known: who was served when it was pressed, and when it failed (by
 * this page's steady clock).
 */
interface UnsettledCall {
  readonly date: string;
  readonly before: number | null;
  readonly failedAt: number;
}

const calledText = (number: number | null | undefined) =>
  `N${String(number ?? '')} navbat chaqirildi`;

/**
 * After a call whose answer never came the service may have called someone, so the bar reads the
 * queue before the button works again: a number served other than the one shown at the press
 * says who was called. A call given up on at its time limit may still be carried out later, so
 * until that span has passed an unchanged queue proves nothing.
 */
function useUnsettledCall(businessId: string) {
  const client = useQueryClient();
  const [unsettled, setUnsettled] = useState<UnsettledCall | null>(null);
  const [looks, setLooks] = useState(0);

  useEffect(() => {
    if (unsettled === null) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const lookAgainIn = (ms: number) => {
      timer = setTimeout(() => {
        setLooks((count) => count + 1);
      }, ms);
    };
    getBusinessQueue(businessId, unsettled.date).then(
      (answer) => {
        if (!live) return;
        client.setQueryData(dayKeys.queueOf(businessId, unsettled.date), answer);
        if (answer.nowServing !== unsettled.before) {
          setUnsettled(null);
          toast.success(calledText(answer.nowServing));
          void invalidateBusinessDay(client, businessId);
          return;
        }
        const since = pageClock() - unsettled.failedAt;
        if (since >= LATE_WRITE_SETTLE_MS) setUnsettled(null);
        else lookAgainIn(LATE_WRITE_SETTLE_MS - since);
      },
      () => {
        if (live) lookAgainIn(LOOK_AGAIN_MS);
      },
    );
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [client, businessId, unsettled, looks]);

  return {
    settling: unsettled !== null,
    failed: (failure: unknown, date: string, before: number | null) => {
      if (outcomeUnknown(failure)) setUnsettled({ date, before, failedAt: pageClock() });
    },
  };
}

export interface QueueCommandBarProps {
  readonly businessId: string;
  readonly date: string;
  readonly queue: QueueState;
}

/** The live queue of the shown day: who is served, how many wait, open or close, call next. */
export function QueueCommandBar({ businessId, date, queue }: QueueCommandBarProps) {
  const client = useQueryClient();
  // The day travels with the request: a pending mutation runs the newest render's callbacks, and
  // the console may have moved to another day by the time the answer comes.
  const toggle = useMutation({
    mutationFn: (change: { readonly open: boolean; readonly date: string }) =>
      setBusinessQueueOpen(businessId, change.open, change.date),
    onSuccess: (answer, change) => {
      client.setQueryData(dayKeys.queueOf(businessId, change.date), answer);
      toast.success(answer.isOpen ? QUEUE_TEXTS.opened : QUEUE_TEXTS.closed);
    },
    onError: () => {
      toast.error(QUEUE_TEXTS.openFailed);
    },
  });
  const unsettled = useUnsettledCall(businessId);
  const callNext = useMutation({
    mutationFn: (press: { readonly date: string; readonly before: number | null }) =>
      callNextInQueue(businessId, press.date),
    onSuccess: async (ticket) => {
      if (ticket === null) toast.info(QUEUE_TEXTS.nobody);
      else toast.success(calledText(ticket.queue?.number));
      await invalidateBusinessDay(client, businessId);
    },
    onError: (failure, press) => {
      toast.error(QUEUE_TEXTS.callFailed);
      unsettled.failed(failure, press.date, press.before);
    },
  });
  const calling = callNext.isPending || unsettled.settling;
  return (
    <section className="queue-command-bar" aria-label="Jonli navbat boshqaruvi">
      <div className="queue-now">
        <span className="business-eyebrow">{QUEUE_TEXTS.nowServing}</span>
        <strong>
          {queue.nowServing === null ? QUEUE_TEXTS.notStarted : `N${String(queue.nowServing)}`}
        </strong>
      </div>
      <dl className="queue-figures">
        <div>
          <dt>{QUEUE_TEXTS.waiting}</dt>
          <dd>{queue.waitingCount}</dd>
        </div>
        <div>
          <dt>{QUEUE_TEXTS.issued}</dt>
          <dd>{queue.lastNumber}</dd>
        </div>
        <div>
          <dt>{QUEUE_TEXTS.capacity}</dt>
          <dd>{queue.capacity === null ? QUEUE_TEXTS.unlimited : queue.capacity}</dd>
        </div>
      </dl>
      <div className="queue-commands">
        <Button
          variant="secondary"
          disabled={toggle.isPending}
          onClick={() => {
            toggle.mutate({ open: !queue.isOpen, date });
          }}
        >
          {queue.isOpen ? QUEUE_TEXTS.close : QUEUE_TEXTS.open}
        </Button>
        <Button
          disabled={calling || queue.waitingCount === 0}
          onClick={() => {
            callNext.mutate({ date, before: queue.nowServing });
          }}
        >
          {calling ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
          {QUEUE_TEXTS.callNext}
        </Button>
      </div>
    </section>
  );
}
