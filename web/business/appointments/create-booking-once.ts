// A booking or queue ticket takes no key: after an unknown outcome the business's bookings of that
// day are read whole, and one the business did not hold before the first attempt, for the same
// customer, is the one that landed. The day's list is read to its end, so its order plays no part.
import { CreationAttempts } from '../../service/create-once';
import {
  createAppointment,
  createQueueTicket,
  listAppointments,
  type BookingInput,
} from '../../service/endpoints';
import type { Appointment } from '../../service/types';

/** Pages read at most for one day; a day holds far fewer bookings. */
const MAX_DAY_PAGES = 20;

const bookingAttempts = new Map<string, CreationAttempts<Appointment>>();

function attemptsOf(businessId: string, date: string): CreationAttempts<Appointment> {
  const key = JSON.stringify([businessId, date]);
  let attempts = bookingAttempts.get(key);
  if (attempts === undefined) {
    attempts = new CreationAttempts<Appointment>({
      readAll: async () => {
        const all: Appointment[] = [];
        let cursor: string | null = null;
        for (let page = 0; page < MAX_DAY_PAGES; page += 1) {
          const found = await listAppointments({ businessId, date, cursor });
          all.push(...found.items);
          if (found.nextCursor === null || found.nextCursor === cursor) break;
          cursor = found.nextCursor;
        }
        return all;
      },
      idOf: (booking) => booking.id,
    });
    bookingAttempts.set(key, attempts);
  }
  return attempts;
}

const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/g, '');

function sameCustomer(made: Appointment, input: BookingInput): boolean {
  return (
    made.customer.name === input.customerName &&
    digits(made.customer.phone) === digits(input.customerPhone) &&
    // Sent without a service, the service may give the booking its own.
    (input.serviceId == null || made.service?.id === input.serviceId)
  );
}

/** Books the customer into `startsAt` once, however often it is asked for. */
export function createAppointmentOnce(
  businessId: string,
  date: string,
  booking: BookingInput & { readonly startsAt: string },
): Promise<Appointment> {
  return attemptsOf(businessId, date).create({
    content: booking,
    matches: (made) =>
      sameCustomer(made, booking) &&
      made.schedule !== null &&
      Date.parse(made.schedule.startsAt) === Date.parse(booking.startsAt),
    send: () => createAppointment(businessId, booking),
  });
}

/** Gives the customer a number in today's (`date`) queue once, however often it is asked for. */
export function createQueueTicketOnce(
  businessId: string,
  date: string,
  booking: BookingInput,
): Promise<Appointment> {
  return attemptsOf(businessId, date).create({
    content: { queue: booking },
    matches: (made) => made.queue !== null && sameCustomer(made, booking),
    send: () => createQueueTicket(businessId, booking),
  });
}
