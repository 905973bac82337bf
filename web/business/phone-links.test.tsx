// Every phone link of the business consoles dials the number as the service stores it: digits
// with the country code and no plus are an international number.
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { AppointmentSchema, FoodOrderSchema } from '../service/types';
import { AppointmentCard } from './appointments/appointment-card';
import { FoodOrderCard } from './food/food-order-card';
import { appointmentJson } from './shared/business.test-support';

afterEach(cleanup);

function foodOrderJson(customerPhone: string): Record<string, unknown> {
  return {
    id: 'fo-1',
    code: 'F101',
    status: 'PLACED',
    fulfilment: 'PICKUP',
    customer: { id: 'u-1', displayName: 'Sherzod Mahmudov', avatarUrl: null },
    contact: {
      customerName: 'Sherzod Mahmudov',
      customerPhone,
      venueName: 'Chilonzor Oshxona',
      venuePhone: null,
    },
    items: [],
    price: { totalTiyin: 3_200_000, currency: 'UZS' },
    viewer: { role: 'VENUE', isCustomer: false, isVenue: true, actions: [] },
    createdAt: '2026-03-01T08:00:00.000Z',
    updatedAt: '2026-03-01T08:00:00.000Z',
  };
}

const places: [string, (phone: string) => void][] = [
  [
    'an appointment',
    (phone) => {
      const customer = { ...(appointmentJson().customer as object), phone };
      const appointment = AppointmentSchema.parse(appointmentJson({ customer }));
      render(
        <AppointmentCard appointment={appointment} pending={false} onAction={() => undefined} />,
      );
    },
  ],
  [
    'a food order',
    (phone) => {
      render(<FoodOrderCard order={FoodOrderSchema.parse(foodOrderJson(phone))} pending={false} />);
    },
  ],
];

const phones: [string, string][] = [
  ['998935554433', 'tel:+998935554433'],
  ['+998 93 555-44-33', 'tel:+998935554433'],
  ['(93) 555 44 33', 'tel:935554433'],
];

describe('phone links of the business consoles', () => {
  it.each(
    places.flatMap(([place, draw]) =>
      phones.map(([phone, href]) => [place, phone, href, draw] as const),
    ),
  )('on %s, %s dials %s', (_place, phone, href, draw) => {
    draw(phone);
    expect(screen.getByRole('link', { name: phone }).getAttribute('href')).toBe(href);
  });
});
