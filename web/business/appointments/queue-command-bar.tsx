// The live queue's bar: who is served, how many wait, open or close, and call the next.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { toast } from 'sonner';
import { callNextInQueue, setBusinessQueueOpen } from '../../service/endpoints';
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
  const callNext = useMutation({
    mutationFn: () => callNextInQueue(businessId, date),
    onSuccess: async (ticket) => {
      if (ticket === null) toast.info(QUEUE_TEXTS.nobody);
      else toast.success(`N${String(ticket.queue?.number ?? '')} navbat chaqirildi`);
      await invalidateBusinessDay(client, businessId);
    },
    onError: () => {
      toast.error(QUEUE_TEXTS.callFailed);
    },
  });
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
          disabled={callNext.isPending || queue.waitingCount === 0}
          onClick={() => {
            callNext.mutate();
          }}
        >
          {callNext.isPending ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
          {QUEUE_TEXTS.callNext}
        </Button>
      </div>
    </section>
  );
}
