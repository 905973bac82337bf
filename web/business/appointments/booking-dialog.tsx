// The dialog that books a time or gives a queue ticket at the desk, with its checks and input.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { useId, useState, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { CreationUnsure } from '../../service/create-once';
import { getBusinessAvailability, type BookingInput } from '../../service/endpoints';
import type { Appointment, ManagedBusiness } from '../../service/types';
import { Button, isolatedText, joinClassNames, useModalDialog, useTodayDateKey } from '../../kit';
import { clockTime, dayKeys, invalidateBusinessDay } from './appointment-model';
import { BusinessFormFeedback } from '../shared/business-form-feedback';
import type { BookingMode } from '../business-overview';
import {
  CANCEL_TEXT,
  CatalogueDialogFrame,
  saveFailureText,
} from '../shared/catalogue-dialog-frame';
import { createAppointmentOnce, createQueueTicketOnce } from './create-booking-once';

export const BOOKING_TEXTS = {
  generalService: 'Umumiy xizmat',
  automaticStaff: 'Avtomatik tanlash',
  slotsLoading: " Bo'sh vaqtlar tekshirilmoqda…",
  slotsFailed: "Vaqtlarni yuklab bo'lmadi.",
  slotsRetry: 'Qayta urinish',
  noSlots: " Bu kunda bo'sh vaqt qolmagan.",
  notChosen: 'Tanlanmagan',
  scheduledFailed: "Bu vaqtni band qilib bo'lmadi. Boshqa vaqtni tanlang.",
  queueFailed: "Mijozni navbatga qo'shib bo'lmadi.",
  queueOpen: 'Navbat ochiq',
  queueClosed: 'Navbat yopiq',
} as const;

export const PHONE_MIN_DIGITS = 9;
export const PHONE_MAX_DIGITS = 15;
export const NAME_MIN_LENGTH = 2;

export interface BookingFields {
  readonly name: string;
  readonly phone: string;
  readonly serviceId: string;
  readonly staffId: string;
  readonly date: string;
  readonly startsAt: string;
  readonly note: string;
}

const digitsOf = (text: string) => text.replace(/\D/g, '');

export function isBookingValid(fields: BookingFields, mode: BookingMode): boolean {
  const digits = digitsOf(fields.phone).length;
  return (
    fields.name.trim().length >= NAME_MIN_LENGTH &&
    digits >= PHONE_MIN_DIGITS &&
    digits <= PHONE_MAX_DIGITS &&
    (mode === 'queue' || fields.startsAt !== '')
  );
}

export function bookingInputOf(fields: BookingFields): BookingInput {
  const note = fields.note.trim();
  return {
    customerName: fields.name.trim(),
    customerPhone: digitsOf(fields.phone),
    ...(fields.serviceId === '' ? {} : { serviceId: fields.serviceId }),
    ...(fields.staffId === '' ? {} : { staffId: fields.staffId }),
    ...(note === '' ? {} : { note }),
  };
}

/** Staff who may be offered: active and bookable, and giving the chosen service. */
export function offeredStaff(business: Pick<ManagedBusiness, 'staff'>, serviceId: string) {
  return business.staff.filter(
    (member) =>
      member.isActive &&
      member.isBookable &&
      (serviceId === '' || member.serviceIds.length === 0 || member.serviceIds.includes(serviceId)),
  );
}

const longDay = new Intl.DateTimeFormat('uz-UZ', {
  day: 'numeric',
  month: 'long',
  weekday: 'short',
});

function dayText(key: string): string {
  const [year = 0, month = 1, day = 1] = key.split('-').map(Number);
  return longDay.format(new Date(year, month - 1, day, 12));
}

export interface BookingDialogProps {
  readonly business: ManagedBusiness;
  readonly mode: BookingMode;
  readonly date: string;
  readonly queueWaiting: number;
  readonly queueOpen: boolean;
  readonly onClose: () => void;
}

interface SlotPickerProps {
  readonly businessId: string;
  readonly fields: BookingFields;
  readonly onPick: (startsAt: string) => void;
}

function SlotPicker({ businessId, fields, onPick }: SlotPickerProps) {
  const { date, serviceId, staffId } = fields;
  const slots = useQuery({
    queryKey: dayKeys.availability(businessId, date, serviceId, staffId),
    queryFn: () => getBusinessAvailability(businessId, { date, serviceId, staffId }),
  });
  let content;
  if (slots.isPending) {
    content = (
      <p role="status">
        <Loader2 className="spin" aria-hidden="true" size={14} />
        {BOOKING_TEXTS.slotsLoading}
      </p>
    );
  } else if (slots.isError) {
    content = (
      <p role="alert">
        {BOOKING_TEXTS.slotsFailed}{' '}
        <Button
          variant="secondary"
          onClick={() => {
            void slots.refetch();
          }}
        >
          {BOOKING_TEXTS.slotsRetry}
        </Button>
      </p>
    );
  } else if (slots.data.slots.length === 0) {
    content = <p>{BOOKING_TEXTS.noSlots}</p>;
  } else {
    content = (
      <div className="slot-buttons">
        {slots.data.slots.map((slot) => (
          <button
            key={slot.startsAt}
            type="button"
            className={joinClassNames('slot', slot.startsAt === fields.startsAt && 'slot-chosen')}
            aria-pressed={slot.startsAt === fields.startsAt}
            onClick={() => {
              onPick(slot.startsAt);
            }}
          >
            {clockTime(slot.startsAt)}
          </button>
        ))}
      </div>
    );
  }
  return (
    <div className="slot-picker" role="group" aria-label="Bo'sh vaqtlar">
      {content}
    </div>
  );
}

/** Enters a customer who phoned into a free slot, or gives a walk-in a queue number. */
export function BookingDialog({
  business,
  mode,
  date,
  queueWaiting,
  queueOpen,
  onClose,
}: BookingDialogProps) {
  const client = useQueryClient();
  const { dialogRef, close } = useModalDialog(onClose);
  const ids = useId();
  const today = useTodayDateKey();
  // A day before today cannot be booked: a dialog opened from a past day starts on today.
  const [fields, setFields] = useState<BookingFields>(() => ({
    name: '',
    phone: '',
    serviceId: '',
    staffId: '',
    date: date < today ? today : date,
    startsAt: '',
    note: '',
  }));
  // Left open past midnight, a date that became a past day moves on to the new today (with no
  // slot of that past day kept), as the console beside it does.
  const [shownToday, setShownToday] = useState(today);
  if (shownToday !== today) {
    setShownToday(today);
    if (fields.date < today) setFields({ ...fields, date: today, startsAt: '' });
  }
  const scheduled = mode === 'scheduled';

  const save = useMutation({
    mutationFn: (input: BookingInput): Promise<Appointment> =>
      scheduled
        ? createAppointmentOnce(business.id, fields.date, { ...input, startsAt: fields.startsAt })
        : createQueueTicketOnce(business.id, today, input),
    onSuccess: (answer) => {
      void invalidateBusinessDay(client, business.id);
      const number = answer.queue === null ? '' : String(answer.queue.number);
      toast.success(
        <>
          <bdi>{answer.customer.name}</bdi>
          {scheduled ? ' qabulga yozildi' : ` N${number} navbatga qo'shildi`}
        </>,
      );
      close();
    },
    onError: (failure) => {
      if (failure instanceof CreationUnsure) toast.error(failure.message);
      else toast.error(scheduled ? BOOKING_TEXTS.scheduledFailed : BOOKING_TEXTS.queueFailed);
    },
  });
  const saving = save.isPending;
  const valid = isBookingValid(fields, mode);

  const set = (change: Partial<BookingFields>) => {
    setFields((current) => {
      const next = { ...current, ...change };
      const slotGone =
        next.date !== current.date ||
        next.serviceId !== current.serviceId ||
        next.staffId !== current.staffId;
      return slotGone ? { ...next, startsAt: '' } : next;
    });
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (saving || !valid || (!scheduled && !queueOpen)) return;
    save.mutate(bookingInputOf(fields));
  };

  const services = business.services.filter((entry) => entry.isActive);
  const staff = offeredStaff(business, fields.serviceId);
  const chosenService = services.find((entry) => entry.id === fields.serviceId);
  const label = scheduled ? 'Yangi qabul' : 'Navbatga qo’shish';
  const submitLabel = scheduled ? 'Qabulni yaratish' : "Navbatga qo'shish";

  return (
    <CatalogueDialogFrame
      dialogRef={dialogRef}
      label={label}
      eyebrow={scheduled ? 'YANGI QABUL' : 'JONLI NAVBAT'}
      title={scheduled ? 'Mijozni qabulga yozing' : 'Mijozga navbat bering'}
      describedBy={`${ids}-lead`}
      className="booking-dialog"
      close={close}
    >
      <p id={`${ids}-lead`} className="booking-lead">
        {scheduled
          ? 'Telefon orqali kelgan bandlovni bir daqiqada kalendarga kiriting.'
          : 'Walk-in mijoz uchun raqam yarating va navbatni jonli boshqaring.'}
      </p>
      <form
        aria-label={scheduled ? 'Yangi qabul' : "Navbatga qo'shish"}
        onSubmit={onSubmit}
        className="booking-form"
      >
        <div className="booking-layout">
          <fieldset
            className="business-modal-fields"
            aria-label="Qabul ma’lumotlari"
            disabled={saving}
          >
            <section className="booking-step">
              <h3>
                <span className="booking-step-number">1</span> Mijoz ma'lumotlari
              </h3>
              <p>Kim keladi va qanday bog'lanamiz?</p>
              <label>
                Ism va familiya
                <input
                  name="customerName"
                  required
                  minLength={NAME_MIN_LENGTH}
                  value={fields.name}
                  onChange={(event) => {
                    set({ name: event.target.value });
                  }}
                />
              </label>
              <label>
                Telefon raqami
                <input
                  name="customerPhone"
                  type="tel"
                  inputMode="tel"
                  required
                  placeholder="+998 90 123 45 67"
                  value={fields.phone}
                  onChange={(event) => {
                    set({ phone: event.target.value });
                  }}
                />
              </label>
            </section>
            <section className="booking-step">
              <h3>
                <span className="booking-step-number">2</span> Xizmat va mutaxassis
              </h3>
              <p>Tanlamasangiz, tizim mos variantni biriktiradi.</p>
              <label>
                Xizmat
                <select
                  name="serviceId"
                  value={fields.serviceId}
                  onChange={(event) => {
                    const serviceId = event.target.value;
                    const stays = offeredStaff(business, serviceId).some(
                      (member) => member.id === fields.staffId,
                    );
                    set({ serviceId, ...(stays ? {} : { staffId: '' }) });
                  }}
                >
                  <option value="">{BOOKING_TEXTS.generalService}</option>
                  {services.map((entry) => (
                    <option key={entry.id} value={entry.id}>
                      {`${isolatedText(entry.name)} · ${String(entry.durationMin)} daq.`}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                Mutaxassis
                <select
                  name="staffId"
                  value={fields.staffId}
                  onChange={(event) => {
                    set({ staffId: event.target.value });
                  }}
                >
                  <option value="">{BOOKING_TEXTS.automaticStaff}</option>
                  {staff.map((member) => (
                    <option key={member.id} value={member.id}>
                      {member.title === null || member.title === ''
                        ? isolatedText(member.displayName)
                        : `${isolatedText(member.displayName)} · ${isolatedText(member.title)}`}
                    </option>
                  ))}
                </select>
              </label>
            </section>
            {scheduled ? (
              <section className="booking-step">
                <h3>
                  <span className="booking-step-number">3</span> Sana va vaqt
                </h3>
                <p>Faqat haqiqatan bo'sh vaqtlar ko'rsatiladi.</p>
                <label>
                  Qabul sanasi
                  <input
                    name="date"
                    type="date"
                    required
                    min={today}
                    value={fields.date}
                    onChange={(event) => {
                      const value = event.target.value;
                      if (value !== '' && value >= today) set({ date: value });
                    }}
                  />
                </label>
                <SlotPicker
                  businessId={business.id}
                  fields={fields}
                  onPick={(startsAt) => {
                    set({ startsAt });
                  }}
                />
              </section>
            ) : null}
            <label>
              <span>
                Izoh <small>ixtiyoriy</small>
              </span>
              <textarea
                name="note"
                rows={2}
                placeholder="Masalan, bolasi bilan keladi yoki alohida talab…"
                value={fields.note}
                onChange={(event) => {
                  set({ note: event.target.value });
                }}
              />
            </label>
          </fieldset>
          <aside className="booking-summary">
            <span className="business-eyebrow">{business.name}</span>
            {scheduled ? (
              <>
                <h3>Qabul xulosasi</h3>
                <dl>
                  <dt>Mijoz</dt>
                  <dd>{fields.name.trim() === '' ? '—' : fields.name.trim()}</dd>
                  <dt>Sana</dt>
                  <dd>{dayText(fields.date)}</dd>
                  <dt>Vaqt</dt>
                  <dd>
                    {fields.startsAt === '' ? BOOKING_TEXTS.notChosen : clockTime(fields.startsAt)}
                  </dd>
                  <dt>Xizmat</dt>
                  <dd>{chosenService?.name ?? BOOKING_TEXTS.generalService}</dd>
                </dl>
                <p>
                  Mijoz darhol biznes kunlik ro'yxatiga tushadi va jamoa uni shu ekrandan
                  boshqaradi.
                </p>
              </>
            ) : (
              <>
                <h3>Navbat holati</h3>
                <strong className="booking-expected">{`N${String(queueWaiting + 1)}`}</strong>
                <p>{`Hozir ${String(queueWaiting)} mijoz kutmoqda. Yangi mijoz taxminan shu raqamni oladi.`}</p>
                <p className={queueOpen ? 'queue-open' : 'queue-closed'}>
                  {queueOpen ? BOOKING_TEXTS.queueOpen : BOOKING_TEXTS.queueClosed}
                </p>
              </>
            )}
          </aside>
        </div>
        <footer className="business-modal-footer">
          <BusinessFormFeedback pending={saving} error={saveFailureText(save.error)} />
          <Button variant="secondary" onClick={close}>
            {CANCEL_TEXT}
          </Button>
          <Button type="submit" disabled={saving || !valid || (!scheduled && !queueOpen)}>
            {saving ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
            {submitLabel}
          </Button>
        </footer>
      </form>
    </CatalogueDialogFrame>
  );
}
