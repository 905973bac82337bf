// One booking or queue ticket of the day as a card, with the actions the service offers for it.
import { Loader2, Phone } from 'lucide-react';
import { openLinkExternally } from '../../service/native/opener';
import type { Appointment } from '../../service/types';
import { Button, formatPrice, phoneHref } from '../../kit';
import { DANGEROUS_ACTIONS, actionLabel, clockTime, statusLabel } from './appointment-model';
import { OPERATION_ACTION_ATTRIBUTE, OPERATION_ID_ATTRIBUTE } from '../shared/operation-focus';

export const CARD_TEXTS = {
  minutes: ' daq.',
  noService: "Xizmat ko'rsatilmagan",
  noStaff: 'Mutaxassis biriktirilmagan',
  note: 'Mijoz izohi',
} as const;

export interface AppointmentCardProps {
  readonly appointment: Appointment;
  readonly pending: boolean;
  readonly onAction: (appointment: Appointment, action: string) => void;
}

function timeOf(record: Appointment): { readonly main: string; readonly sub: string } {
  if (record.schedule !== null) {
    return {
      main: clockTime(record.schedule.startsAt),
      sub: `${String(record.service?.durationMin ?? 0)}${CARD_TEXTS.minutes}`,
    };
  }
  if (record.queue !== null) {
    return {
      main: `N${String(record.queue.number)}`,
      sub: `Navbat ${String(record.queue.ahead ?? 0)} oldinda`,
    };
  }
  return { main: '—', sub: `0${CARD_TEXTS.minutes}` };
}

/** One booking or queue ticket of the day, with the actions the service offers for it now. */
export function AppointmentCard({ appointment, pending, onAction }: AppointmentCardProps) {
  const { customer, staff } = appointment;
  const time = timeOf(appointment);
  const service = appointment.serviceName ?? appointment.service?.name ?? CARD_TEXTS.noService;
  const staffLine =
    staff === null ? (
      CARD_TEXTS.noStaff
    ) : staff.title === null || staff.title === '' ? (
      <bdi>{staff.displayName}</bdi>
    ) : (
      <>
        <bdi>{staff.displayName}</bdi> · <bdi>{staff.title}</bdi>
      </>
    );
  const actions = appointment.viewer.actions;
  return (
    <article
      className="appointment-card"
      tabIndex={-1}
      aria-label={`${customer.name} · ${statusLabel(appointment.status)}`}
      aria-busy={pending || undefined}
      {...{ [OPERATION_ID_ATTRIBUTE]: appointment.id }}
    >
      <div className="appointment-time">
        <strong>{time.main}</strong>
        <small>{time.sub}</small>
      </div>
      <div className="appointment-body">
        <h4>{customer.name}</h4>
        <p>{service}</p>
        <p className="appointment-staff">{staffLine}</p>
        <a
          className="appointment-phone"
          href={phoneHref(customer.phone)}
          onClick={(event) => {
            openLinkExternally(event, phoneHref(customer.phone));
          }}
        >
          <Phone aria-hidden="true" size={13} />
          {customer.phone}
        </a>
        {customer.note !== null && customer.note !== '' ? (
          <details className="appointment-note">
            <summary>{CARD_TEXTS.note}</summary>
            <p>{customer.note}</p>
          </details>
        ) : null}
      </div>
      <div className="appointment-side">
        <span className={`status-chip status-${appointment.status.toLowerCase()}`}>
          {statusLabel(appointment.status)}
        </span>
        <span className="appointment-price">{formatPrice(appointment.price.tiyin)}</span>
      </div>
      {actions.length > 0 ? (
        <div className="appointment-actions">
          {actions.map((word) => (
            <Button
              key={word}
              variant={DANGEROUS_ACTIONS.has(word) ? 'danger' : 'secondary'}
              disabled={pending}
              {...{ [OPERATION_ACTION_ATTRIBUTE]: word }}
              onClick={() => {
                onAction(appointment, word);
              }}
            >
              {pending ? <Loader2 className="spin" aria-hidden="true" size={14} /> : null}
              {actionLabel(word)}
            </Button>
          ))}
        </div>
      ) : null}
    </article>
  );
}
