// The business's overview section: today's appointments, readiness checks and the ways onward.
import { CalendarPlus, ListPlus, Scissors, Users } from 'lucide-react';
import type { Appointment, ManagedBusiness } from '../service/types';
import { Button, formatServiceTimeBy } from '../kit';

export type BookingMode = 'scheduled' | 'queue';

/** Statuses that end an appointment; an expired one is no longer active either. */
const FINISHED_STATUSES: ReadonlySet<string> = new Set([
  'COMPLETED',
  'CANCELLED',
  'NO_SHOW',
  'EXPIRED',
]);
export const UPCOMING_SHOWN = 6;
const NO_RATING = '—';

export function isActiveAppointment(appointment: Pick<Appointment, 'status'>): boolean {
  return !FINISHED_STATUSES.has(appointment.status);
}

// Figures read as Uzbek numbers: a decimal comma, a blank between thousands.
const numberFormat = new Intl.NumberFormat('uz-UZ', { maximumFractionDigits: 2 });
const formatNumber = (value: number) => numberFormat.format(value);

const timeFormat = new Intl.DateTimeFormat('uz-UZ', {
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

function startLabel(appointment: Appointment): string {
  return appointment.schedule === null
    ? 'Navbat'
    : formatServiceTimeBy(appointment.schedule.startsAt, timeFormat);
}

export function addressOf(business: Pick<ManagedBusiness, 'location'>): string | null {
  const address = business.location?.address?.trim() ?? '';
  return address === '' ? null : (business.location?.address ?? null);
}

export interface ReadinessCheck {
  readonly label: string;
  readonly met: boolean;
}

export function readinessChecks(business: ManagedBusiness): ReadinessCheck[] {
  const food = business.category.vertical === 'FOOD';
  return [
    { label: 'Manzil kiritilgan', met: addressOf(business) !== null },
    { label: 'Ish vaqti sozlangan', met: business.hours.length > 0 },
    { label: 'Muqova rasmi bor', met: business.media.length > 0 },
    food
      ? { label: 'Restoran rejimi', met: true }
      : { label: "Xizmatlar qo'shilgan", met: business.services.length > 0 },
    { label: 'Aloqa raqami', met: (business.contact.phone ?? '').trim() !== '' },
  ];
}

export interface BusinessOverviewProps {
  readonly business: ManagedBusiness;
  readonly appointments: readonly Appointment[];
  readonly onOpenAppointments: (mode: BookingMode) => void;
  readonly onOpenServices: () => void;
  readonly onOpenTeam: () => void;
}

function Figure({
  label,
  value,
  note,
}: {
  readonly label: string;
  readonly value: string;
  readonly note: string;
}) {
  return (
    <div className="business-figure">
      <dt>{label}</dt>
      <dd>
        <strong>{value}</strong>
        <span>{note}</span>
      </dd>
    </div>
  );
}

export function BusinessOverview({
  business,
  appointments,
  onOpenAppointments,
  onOpenServices,
  onOpenTeam,
}: BusinessOverviewProps) {
  const active = appointments.filter(isActiveAppointment);
  const mode = business.booking.mode;
  const bookable = business.staff.filter((member) => member.isBookable).length;
  return (
    <div className="business-overview">
      <section className="business-command-centre" aria-labelledby="business-command-title">
        <span className="business-eyebrow">TEZKOR BOSHQARUV</span>
        <h2 id="business-command-title">Bugungi ishni shu yerdan boshlang</h2>
        <p>Eng ko'p ishlatiladigan amallar bir bosishda ochiladi.</p>
        <div className="business-command-actions">
          {mode === 'APPOINTMENT' || mode === 'BOTH' ? (
            <Button
              onClick={() => {
                onOpenAppointments('scheduled');
              }}
            >
              <CalendarPlus aria-hidden="true" size={16} />
              Yangi qabul
            </Button>
          ) : null}
          {mode === 'QUEUE' || mode === 'BOTH' ? (
            <Button
              variant="secondary"
              onClick={() => {
                onOpenAppointments('queue');
              }}
            >
              <ListPlus aria-hidden="true" size={16} />
              Navbatga qo'shish
            </Button>
          ) : null}
          <Button variant="secondary" onClick={onOpenServices}>
            <Scissors aria-hidden="true" size={16} />
            Xizmatlar
          </Button>
          <Button variant="secondary" onClick={onOpenTeam}>
            <Users aria-hidden="true" size={16} />
            Jamoa
          </Button>
        </div>
      </section>

      <dl className="business-figures">
        <Figure
          label="Bugungi qabul"
          value={formatNumber(appointments.length)}
          note={`${formatNumber(active.length)} tasi faol`}
        />
        <Figure
          label="Jamoa"
          value={formatNumber(business.staff.length)}
          note={`${formatNumber(bookable)} ta band qilish mumkin`}
        />
        <Figure
          label="Reyting"
          value={business.rating === null ? NO_RATING : formatNumber(business.rating)}
          note={`${formatNumber(business.reviewCount)} ta sharh`}
        />
        <Figure
          label="Ko'rishlar"
          value={formatNumber(business.stats.views)}
          note="Jami profil ochilishi"
        />
      </dl>

      <div className="business-overview-cards">
        <section className="business-card-panel" aria-labelledby="business-upcoming-title">
          <span className="business-eyebrow">BUGUNGI OQIM</span>
          <h3 id="business-upcoming-title">Yaqin qabullar</h3>
          {active.length === 0 ? (
            <div className="business-card-empty">
              <strong>Bugun qabul yo'q</strong>
              <p>Yangi bandlovlar shu yerda paydo bo'ladi.</p>
            </div>
          ) : (
            <ul className="business-upcoming">
              {active.slice(0, UPCOMING_SHOWN).map((appointment) => (
                <li key={appointment.id}>
                  <span className="business-upcoming-time">{startLabel(appointment)}</span>
                  <span>{appointment.customer.name}</span>
                  <span className="business-upcoming-status">{appointment.status}</span>
                </li>
              ))}
            </ul>
          )}
        </section>

        <section className="business-card-panel" aria-labelledby="business-health-title">
          <span className="business-eyebrow">ISHGA TAYYORLIK</span>
          <h3 id="business-health-title">Biznes salomatligi</h3>
          <ul className="business-readiness">
            {readinessChecks(business).map((check) => (
              <li key={check.label} data-met={check.met}>
                <span aria-hidden="true">{check.met ? '✓' : '•'}</span>
                <span>{check.label}</span>
                <span>{check.met ? 'Tayyor' : "To'ldiring"}</span>
              </li>
            ))}
          </ul>
        </section>

        <section className="business-card-panel" aria-labelledby="business-customers-title">
          <span className="business-eyebrow" id="business-customers-title">
            MIJOZLAR BILAN ISHLASH
          </span>
          <h3>Savolni buyurtmaga aylantiring.</h3>
          <p>
            Biznes inbox, tayinlash va statuslar jamoangizga har bir mijozni kuzatishga yordam
            beradi.
          </p>
        </section>
      </div>
    </div>
  );
}
