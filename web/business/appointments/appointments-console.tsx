// The appointments section: one day's bookings and queue tickets, their actions and the live queue.
import '../shared/business-day.css';
import { useMutation, useMutationState, useQuery, useQueryClient } from '@tanstack/react-query';
import {
  CalendarPlus,
  ChevronLeft,
  ChevronRight,
  Loader2,
  RefreshCw,
  UserPlus,
} from 'lucide-react';
import { useDeferredValue, useState } from 'react';
import { toast } from 'sonner';
import {
  APPOINTMENT_PAGE_SIZE,
  getBusinessQueue,
  listAppointments,
  sendAppointmentAction,
} from '../../service/endpoints';
import { findOnPages, settleTransition } from '../../service/write-outcome';
import type { Appointment, ManagedBusiness } from '../../service/types';
import { Button, EmptyState, joinClassNames, useTodayDateKey } from '../../kit';
import { AppointmentCard } from './appointment-card';
import {
  ALL_STATUSES,
  STATUS_FILTERS,
  UNASSIGNED_STAFF,
  dayFigures,
  dayKeys,
  filterAppointments,
  hasAppointments,
  hasQueue,
  invalidateBusinessDay,
  shiftDateKey,
  staffFilterOptions,
  storeAppointment,
} from './appointment-model';
import { BookingDialog } from './booking-dialog';
import { BusinessLoadError } from '../shared/business-load-error';
import type { BookingMode } from '../business-overview';
import { todayAppointmentsQuery } from '../shared/business-queries';
import { useOperationBegin } from '../shared/operation-focus-context';
import { QueueCommandBar } from './queue-command-bar';

export const APPOINTMENTS_CONSOLE_REFETCH_MS = 30_000;
export const QUEUE_REFETCH_MS = 15_000;

export const CONSOLE_TEXTS = {
  region: 'Qabul va navbat',
  eyebrow: 'KUNLIK OPERATSIYA',
  lead: 'Telefon, walk-in va ilova bandlovlarini bitta joydan boshqaring.',
  addToQueue: "Navbatga qo'shish",
  newBooking: 'Yangi qabul',
  figures: "Kunlik ko'rsatkichlar",
  total: 'Jami yozuv',
  active: 'Faol',
  completed: 'Yakunlandi',
  queueWaiting: 'Navbat kutmoqda',
  filter: 'Qabul filtri',
  refresh: 'Yangilash',
  previous: 'Oldingi kun',
  next: 'Keyingi kun',
  date: 'Qabul sanasi',
  today: 'Bugun',
  search: 'Qabulni topish',
  searchLabel: 'Qabullar orasidan qidirish',
  searchPlaceholder: 'Mijoz, telefon, kod yoki xizmat',
  staff: 'Mutaxassis',
  staffLabel: "Mutaxassis bo'yicha filtrlash",
  allStaff: 'Barcha mutaxassislar',
  unassigned: 'Birikmagan',
  clear: 'Tozalash',
  loading: ' Qabullar yuklanmoqda…',
  noMatch: 'Mos qabul topilmadi',
  noMatchText: 'Holat, ism, telefon, kod yoki mutaxassis filtrini tekshiring.',
  clearFilters: 'Filtrlarni tozalash',
  emptyDay: "Bu kunda hali qabul yo'q",
  emptyDayText: "Telefon orqali kelgan mijozni hoziroq yozing yoki navbatga qo'shing.",
  firstBooking: 'Birinchi qabulni yaratish',
  scheduledColumn: "Vaqt bo'yicha",
  queueColumn: 'Jonli navbat',
  emptyColumn: "Hozircha bo'sh",
  stale: "Qabullar yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  failed: 'Qabullar yuklanmadi.',
  updated: 'Qabul holati yangilandi',
  updateFailed: "Qabul holatini o'zgartirib bo'lmadi",
} as const;

export interface AppointmentsConsoleProps {
  readonly business: ManagedBusiness;
  readonly composer: BookingMode | null;
  readonly composerSessionId: number | string | null;
  readonly onComposerChange: (mode: BookingMode | null) => void;
}

// Where each action puts a record, to tell an action done by an unanswered attempt.
const APPOINTMENT_RESULTS: Readonly<Record<string, string>> = {
  confirm: 'CONFIRMED',
  call: 'CALLED',
  start: 'IN_SERVICE',
  complete: 'COMPLETED',
  no_show: 'NO_SHOW',
  cancel: 'CANCELLED',
};

/** The record as the service holds it in the day's list, or null when the list lacks it. */
function readAppointment(businessId: string, date: string, id: string) {
  return findOnPages(
    (cursor) => listAppointments({ businessId, date, cursor }),
    (record) => record.id === id,
  );
}

interface ActionVariables {
  readonly appointment: Appointment;
  readonly action: string;
}

function queueQuery(businessId: string, date: string, enabled: boolean) {
  return {
    queryKey: dayKeys.queueOf(businessId, date),
    queryFn: () => getBusinessQueue(businessId, date),
    enabled,
    refetchInterval: QUEUE_REFETCH_MS,
  };
}

function Column({
  title,
  records,
  pendingIds,
  onAction,
}: {
  readonly title: string;
  readonly records: readonly Appointment[];
  readonly pendingIds: ReadonlySet<string>;
  readonly onAction: (appointment: Appointment, action: string) => void;
}) {
  return (
    <section className="appointment-column" aria-label={title}>
      <h3>
        {title} <span className="appointment-column-count">{records.length}</span>
      </h3>
      {records.length === 0 ? (
        <p className="appointment-column-empty">{CONSOLE_TEXTS.emptyColumn}</p>
      ) : (
        records.map((record) => (
          <AppointmentCard
            key={record.id}
            appointment={record}
            pending={pendingIds.has(record.id)}
            onAction={onAction}
          />
        ))
      )}
    </section>
  );
}

/** One day's bookings and queue tickets of the business, with their actions and the live queue. */
export default function AppointmentsConsole({
  business,
  composer,
  composerSessionId,
  onComposerChange,
}: AppointmentsConsoleProps) {
  const client = useQueryClient();
  const begin = useOperationBegin();
  const today = useTodayDateKey();
  const [date, setDate] = useState(today);
  // Past midnight a console that showed today shows the new today.
  const [shownToday, setShownToday] = useState(today);
  if (shownToday !== today) {
    setShownToday(today);
    if (date === shownToday) setDate(today);
  }
  const [status, setStatus] = useState<string>(ALL_STATUSES);
  const [search, setSearch] = useState('');
  const [staff, setStaff] = useState('');
  const deferredSearch = useDeferredValue(search);
  const mode = business.booking.mode;
  const queueMode = hasQueue(mode);
  const appointmentMode = hasAppointments(mode);

  const day = useQuery({
    ...todayAppointmentsQuery(business.id, date),
    refetchInterval: APPOINTMENTS_CONSOLE_REFETCH_MS,
  });
  const queue = useQuery(queueQuery(business.id, date, queueMode));
  // A ticket is always for today, whatever day the console shows.
  const todayQueue = useQuery(queueQuery(business.id, today, queueMode && composer === 'queue'));

  const action = useMutation({
    mutationKey: dayKeys.action(business.id),
    mutationFn: ({ appointment, action: word }: ActionVariables & { finish: () => void }) =>
      settleTransition({
        name: `appointment ${appointment.id} ${word}`,
        send: () => sendAppointmentAction(appointment.id, word),
        read: () => readAppointment(business.id, date, appointment.id),
        arrived: (current) => current.status === APPOINTMENT_RESULTS[word],
      }),
    onSuccess: async (answer) => {
      storeAppointment(client, business.id, answer);
      await invalidateBusinessDay(client, business.id);
      toast.success(CONSOLE_TEXTS.updated);
    },
    onError: () => {
      toast.error(CONSOLE_TEXTS.updateFailed);
    },
    onSettled: (_answer, _error, variables) => {
      variables.finish();
    },
  });
  const pendingIds = new Set(
    useMutationState({
      filters: { mutationKey: dayKeys.action(business.id), status: 'pending' },
      select: (mutation) =>
        (mutation.state.variables as ActionVariables | undefined)?.appointment.id,
    }).filter((id): id is string => id !== undefined),
  );

  const onAction = (appointment: Appointment, word: string) => {
    const finish = begin?.(appointment.id, null, word) ?? (() => undefined);
    action.mutate({ appointment, action: word, finish });
  };

  // Only the first page is ever shown; no further page is asked for.
  const records = (day.data?.items ?? []).slice(0, APPOINTMENT_PAGE_SIZE);
  const shown = filterAppointments(records, deferredSearch, staff, status);
  const figures = dayFigures(records);
  const filtered = search !== '' || staff !== '' || status !== ALL_STATUSES;
  const clear = () => {
    setSearch('');
    setStaff('');
    setStatus(ALL_STATUSES);
  };
  const staffOptions = staffFilterOptions(business, records);
  const queueState = queue.data;
  const dialogQueue = todayQueue.data;

  let body;
  if (day.data === undefined && day.isPending) {
    body = (
      <p className="business-loading" role="status">
        <Loader2 className="spin" aria-hidden="true" size={18} />
        {CONSOLE_TEXTS.loading}
      </p>
    );
  } else if (records.length === 0 && day.data !== undefined) {
    body = (
      <EmptyState
        className="business-compact-state"
        icon={<CalendarPlus aria-hidden="true" />}
        title={CONSOLE_TEXTS.emptyDay}
        description={CONSOLE_TEXTS.emptyDayText}
      >
        {appointmentMode ? (
          <Button
            onClick={() => {
              onComposerChange('scheduled');
            }}
          >
            {CONSOLE_TEXTS.firstBooking}
          </Button>
        ) : null}
      </EmptyState>
    );
  } else if (shown.length === 0 && records.length > 0) {
    body = (
      <EmptyState
        className="business-compact-state"
        icon={<RefreshCw aria-hidden="true" />}
        title={CONSOLE_TEXTS.noMatch}
        description={CONSOLE_TEXTS.noMatchText}
      >
        <Button variant="secondary" onClick={clear}>
          {CONSOLE_TEXTS.clearFilters}
        </Button>
      </EmptyState>
    );
  } else if (records.length > 0) {
    body = (
      <div className="appointment-columns">
        <Column
          title={CONSOLE_TEXTS.scheduledColumn}
          records={shown.filter((record) => record.schedule !== null)}
          pendingIds={pendingIds}
          onAction={onAction}
        />
        <Column
          title={CONSOLE_TEXTS.queueColumn}
          records={shown.filter((record) => record.queue !== null)}
          pendingIds={pendingIds}
          onAction={onAction}
        />
      </div>
    );
  }

  return (
    <section className="appointments-console" aria-label={CONSOLE_TEXTS.region}>
      <header className="business-section-heading appointments-heading">
        <div>
          <span className="business-eyebrow">{CONSOLE_TEXTS.eyebrow}</span>
          <h2>{CONSOLE_TEXTS.region}</h2>
          <p>{CONSOLE_TEXTS.lead}</p>
        </div>
        <div className="appointments-heading-actions">
          {queueMode ? (
            <Button
              variant="secondary"
              onClick={() => {
                onComposerChange('queue');
              }}
            >
              <UserPlus aria-hidden="true" size={16} />
              {CONSOLE_TEXTS.addToQueue}
            </Button>
          ) : null}
          {appointmentMode ? (
            <Button
              onClick={() => {
                onComposerChange('scheduled');
              }}
            >
              <CalendarPlus aria-hidden="true" size={16} />
              {CONSOLE_TEXTS.newBooking}
            </Button>
          ) : null}
        </div>
      </header>
      {day.isError ? (
        <BusinessLoadError
          message={day.data === undefined ? CONSOLE_TEXTS.failed : CONSOLE_TEXTS.stale}
          pending={day.isFetching}
          retry={() => {
            const finish = begin?.('load-error') ?? (() => undefined);
            void day.refetch().finally(finish);
          }}
        />
      ) : null}
      <dl className="business-figures" aria-label={CONSOLE_TEXTS.figures}>
        <div className="business-figure">
          <dt>{CONSOLE_TEXTS.total}</dt>
          <dd>{figures.total}</dd>
        </div>
        <div className="business-figure">
          <dt>{CONSOLE_TEXTS.active}</dt>
          <dd>{figures.active}</dd>
        </div>
        <div className="business-figure">
          <dt>{CONSOLE_TEXTS.completed}</dt>
          <dd>{figures.completed}</dd>
        </div>
        {queueMode ? (
          <div className="business-figure">
            <dt>{CONSOLE_TEXTS.queueWaiting}</dt>
            <dd>{queueState?.waitingCount ?? 0}</dd>
          </div>
        ) : null}
      </dl>
      {queueMode && queueState !== undefined ? (
        <QueueCommandBar businessId={business.id} date={date} queue={queueState} />
      ) : null}
      <div className="appointments-toolbar">
        <div className="appointments-status-filters" role="group" aria-label={CONSOLE_TEXTS.filter}>
          {STATUS_FILTERS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="business-chip"
              aria-pressed={status === entry.id}
              onClick={() => {
                setStatus(entry.id);
              }}
            >
              {entry.label}
            </button>
          ))}
          <Button
            variant="ghost"
            onClick={() => {
              void day.refetch();
            }}
          >
            <RefreshCw
              className={joinClassNames(day.isFetching && 'spin')}
              aria-hidden="true"
              size={16}
            />
            {CONSOLE_TEXTS.refresh}
          </Button>
        </div>
        <div className="appointments-date">
          <Button
            variant="ghost"
            onClick={() => {
              setDate((current) => shiftDateKey(current, -1));
            }}
          >
            <ChevronLeft aria-hidden="true" size={16} />
            {CONSOLE_TEXTS.previous}
          </Button>
          <input
            type="date"
            aria-label={CONSOLE_TEXTS.date}
            value={date}
            onChange={(event) => {
              if (event.target.value !== '') setDate(event.target.value);
            }}
          />
          <Button
            variant="ghost"
            onClick={() => {
              setDate((current) => shiftDateKey(current, 1));
            }}
          >
            {CONSOLE_TEXTS.next}
            <ChevronRight aria-hidden="true" size={16} />
          </Button>
          {date === today ? null : (
            <Button
              variant="secondary"
              onClick={() => {
                setDate(today);
              }}
            >
              {CONSOLE_TEXTS.today}
            </Button>
          )}
        </div>
      </div>
      <div className="appointments-search" role="search" aria-label={CONSOLE_TEXTS.search}>
        <input
          type="search"
          aria-label={CONSOLE_TEXTS.searchLabel}
          placeholder={CONSOLE_TEXTS.searchPlaceholder}
          value={search}
          onChange={(event) => {
            setSearch(event.target.value);
          }}
        />
        <label>
          {CONSOLE_TEXTS.staff}
          <select
            aria-label={CONSOLE_TEXTS.staffLabel}
            value={staff}
            onChange={(event) => {
              setStaff(event.target.value);
            }}
          >
            <option value="">{CONSOLE_TEXTS.allStaff}</option>
            {staffOptions.map((option) => (
              <option key={option.id} value={option.id}>
                {option.name}
              </option>
            ))}
            <option value={UNASSIGNED_STAFF}>{CONSOLE_TEXTS.unassigned}</option>
          </select>
        </label>
        <span className="appointments-count" aria-live="polite">
          {`${String(shown.length)} / ${String(records.length)} qabul`}
        </span>
        {filtered ? (
          <Button variant="ghost" onClick={clear}>
            {CONSOLE_TEXTS.clear}
          </Button>
        ) : null}
      </div>
      {body}
      {composer === null ? null : (
        <BookingDialog
          key={composerSessionId ?? 'booking'}
          business={business}
          mode={composer}
          date={date}
          queueWaiting={dialogQueue?.waitingCount ?? 0}
          queueOpen={dialogQueue?.isOpen ?? true}
          onClose={() => {
            onComposerChange(null);
          }}
        />
      )}
    </section>
  );
}
