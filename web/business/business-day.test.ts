// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { AppointmentSchema, ManagedBusinessSchema, MenuItemSchema } from '../service/types';
import {
  UNASSIGNED_STAFF,
  actionLabel,
  clockTime,
  dayFigures,
  filterAppointments,
  shiftDateKey,
  staffFilterOptions,
  statusLabel,
} from './appointments/appointment-model';
import {
  bookingInputOf,
  isBookingValid,
  offeredStaff,
  type BookingFields,
} from './appointments/booking-dialog';
import { newDishOf } from './food/add-dish-dialog';
import { appointmentJson, managedBusinessJson, menuItemJson } from './shared/business.test-support';
import {
  COVER_CHECK_TEXTS,
  coverFileProblem,
  coverMediaIds,
  uploadPercent,
} from './settings/cover-model';
import { laneTransition, orderCardActions, replaceMenuItem } from './food/food-model';

const appointment = (change: Record<string, unknown> = {}) =>
  AppointmentSchema.parse(appointmentJson(change));

const customer = (name: string, phone: string) => ({
  user: null,
  name,
  phone,
  note: null,
  isCounterEntry: false,
});

const day = [
  appointment({ id: 'a', code: 'QX7K2P', status: 'PENDING' }),
  appointment({
    id: 'b',
    status: 'COMPLETED',
    customer: customer('Farruh Nazarov', '998 90 555 12 34'),
    staff: { id: 'st-2', displayName: 'Sardor Qodirov', title: null, avatarUrl: null },
  }),
  appointment({
    id: 'c',
    status: 'NO_SHOW',
    customer: customer('Akmal Tojiyev', '+998935550000'),
    staff: null,
    serviceName: 'Soqol olish',
  }),
  appointment({ id: 'd', status: 'EXPIRED', customer: customer('Ｒｕｓｔａｍ Saidov', '998') }),
];

describe('filterAppointments', () => {
  it.each([
    ['all statuses', '', '', 'all', ['a', 'b', 'c', 'd']],
    ['the active list', '', '', 'PENDING,CONFIRMED,WAITING,CALLED,IN_SERVICE', ['a']],
    ['the cancelled or absent list', '', '', 'CANCELLED,NO_SHOW,EXPIRED', ['c', 'd']],
    ['one staff member', '', 'st-2', 'all', ['b']],
    ['records without staff', '', UNASSIGNED_STAFF, 'all', ['c']],
    ['the code, in any case', 'qx7k', '', 'all', ['a']],
    ['the service name given on the record', 'soqol', '', 'all', ['c']],
    ['the staff name', 'sardor', '', 'all', ['b']],
    ['a full-width name, folded by NFKC', 'rustam', '', 'all', ['d']],
    ['three digits split by blanks in the phone', '5551', '', 'all', ['b']],
    ['three digits behind a plus sign', '935', '', 'all', ['c']],
    ['two digits match only as text', '51', '', 'all', []],
    ['a blank search', '   ', '', 'COMPLETED', ['b']],
    ['all three filters together', 'farruh', 'st-2', 'COMPLETED', ['b']],
  ])('%s', (_case, search, staff, status, ids) => {
    expect(filterAppointments(day, search, staff, status).map((record) => record.id)).toEqual(ids);
  });
});

describe('the day', () => {
  it('counts the unfiltered day', () => {
    expect(dayFigures(day)).toEqual({ total: 4, active: 1, completed: 1 });
  });

  it('offers a staff member who left the team while they have a record that day', () => {
    const business = ManagedBusinessSchema.parse(managedBusinessJson());
    expect(staffFilterOptions(business, day)).toEqual([
      { id: 'st-1', name: 'Javlon Ergashev' },
      { id: 'st-2', name: 'Sardor Qodirov' },
    ]);
  });

  it.each([
    ['2026-03-01', -1, '2026-02-28'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2026-12-31', 1, '2027-01-01'],
  ])('%s moved by %i is %s', (from, days, to) => {
    expect(shiftDateKey(from, days)).toBe(to);
  });

  it.each([
    ['NO_SHOW', 'Kelmadi'],
    ['EXPIRED', "Muddati o'tgan"],
    ['ON_HOLD', 'ON_HOLD'],
    // Named like a built-in of every object: shown as received, like any unknown status.
    ...['constructor', 'toString', '__proto__'].map((name) => [name, name]),
  ])('status %s reads %s', (status, label) => {
    expect(statusLabel(status)).toBe(label);
  });
});

describe('action rows', () => {
  it.each([
    ['confirm', 'Tasdiqlash'],
    ['no_show', 'Kelmadi'],
    ['ready', 'Tayyor'],
    ['refund', 'refund'],
    ...['constructor', 'toString', '__proto__'].map((name) => [name, name]),
  ])('%s is labelled %s', (word, label) => {
    expect(actionLabel(word)).toBe(label);
  });

  it.each([
    ['only refusals', ['reject', 'cancel'], []],
    ['three kitchen steps', ['accept', 'start', 'ready'], ['accept', 'start']],
    ['contact among them', ['contact', 'ready', 'reject', 'complete'], ['ready', 'complete']],
    ['none', [], []],
  ])('an order with %s shows %o', (_case, actions, shown) => {
    expect(orderCardActions(actions)).toEqual(shown);
  });
});

describe('the booking form', () => {
  const filled: BookingFields = {
    name: ' Dilshod ',
    phone: '+998 90 123 45 67',
    serviceId: '',
    staffId: '',
    date: '2026-03-02',
    startsAt: '2026-03-02T05:00:00.000Z',
    note: '  ',
  };

  it.each([
    ['a full form', filled, 'scheduled', true],
    ['an 8-digit phone', { ...filled, phone: '90 123 45 6' }, 'scheduled', false],
    ['a 16-digit phone', { ...filled, phone: '9989012345678901' }, 'scheduled', false],
    ['a one-letter name', { ...filled, name: ' D ' }, 'scheduled', false],
    ['no slot in a booking', { ...filled, startsAt: '' }, 'scheduled', false],
    ['no slot for a ticket', { ...filled, startsAt: '' }, 'queue', true],
  ] as const)('%s is valid: %s', (_case, fields, mode, valid) => {
    expect(isBookingValid(fields, mode)).toBe(valid);
  });

  it('sends the trimmed name, the phone digits and only the chosen fields', () => {
    expect(bookingInputOf(filled)).toEqual({
      customerName: 'Dilshod',
      customerPhone: '998901234567',
    });
    expect(bookingInputOf({ ...filled, serviceId: 's-1', note: ' Bolasi bilan ' })).toEqual({
      customerName: 'Dilshod',
      customerPhone: '998901234567',
      serviceId: 's-1',
      note: 'Bolasi bilan',
    });
  });

  it('offers only the staff who give the chosen service', () => {
    const business = ManagedBusinessSchema.parse(
      managedBusinessJson({
        staff: [
          { ...staffJson('st-all'), serviceIds: [] },
          { ...staffJson('st-beard'), serviceIds: ['s-2'] },
          { ...staffJson('st-away'), serviceIds: [], isBookable: false },
        ],
      }),
    );
    expect(offeredStaff(business, '').map((member) => member.id)).toEqual(['st-all', 'st-beard']);
    expect(offeredStaff(business, 's-1').map((member) => member.id)).toEqual(['st-all']);
  });
});

function staffJson(id: string) {
  return {
    id,
    displayName: id,
    title: null,
    avatarUrl: null,
    isBookable: true,
    isActive: true,
    order: 0,
    hasAccount: false,
    serviceIds: [] as string[],
  };
}

describe('the cover file check', () => {
  const file = (size: number, type: string, name: string) => ({ size, type, name });
  it.each([
    ['an empty picture', file(0, 'image/png', 'a.png'), COVER_CHECK_TEXTS.empty],
    ['an empty PDF: emptiness first', file(0, 'application/pdf', 'a.pdf'), COVER_CHECK_TEXTS.empty],
    ['one byte over 15 MB', file(15_728_641, 'image/jpeg', 'a.jpg'), COVER_CHECK_TEXTS.tooLarge],
    ['exactly 15 MB', file(15_728_640, 'image/jpeg', 'a.jpg'), null],
    ['a PDF', file(10, 'application/pdf', 'menu.pdf'), COVER_CHECK_TEXTS.wrongType],
    ['a GIF', file(10, 'image/gif', 'a.gif'), COVER_CHECK_TEXTS.wrongType],
    ['HEIF by type', file(10, 'image/heif', 'photo'), null],
    ['no type and an upper-case HEIC name', file(10, '', 'IMG_0001.HEIC'), null],
    ['an unknown binary named .webp', file(10, 'application/octet-stream', 'a.webp'), null],
    ['no type and no picture name', file(10, '', 'notes.txt'), COVER_CHECK_TEXTS.wrongType],
    [
      'a PDF named like a picture',
      file(10, 'application/pdf', 'a.jpg'),
      COVER_CHECK_TEXTS.wrongType,
    ],
  ])('%s', (_case, chosen, problem) => {
    expect(coverFileProblem(chosen)).toBe(problem);
  });
});

describe('the gallery after a new cover', () => {
  const ids = (count: number) => Array.from({ length: count }, (_, index) => `m${String(index)}`);
  it.each([
    ['an empty gallery', [], ['new']],
    ['room left', ids(3), ['new', 'm0', 'm1', 'm2']],
    ['a full gallery: the oldest falls out', ids(8), ['new', ...ids(7)]],
    ['the new picture already listed', ['m0', 'new', 'm1'], ['new', 'm0', 'm1']],
  ])('%s', (_case, current, sent) => {
    expect(coverMediaIds('new', current)).toEqual(sent);
  });

  it.each([
    [50, 200, 25],
    [1, 3, 33],
    [300, 200, 100],
    [5, 0, null],
  ])('%i of %i bytes is %s percent', (sent, total, percent) => {
    expect(uploadPercent(sent, total)).toBe(percent);
  });
});

describe('the restaurant', () => {
  it('writes an answered dish into the flat list and every section', () => {
    const item = MenuItemSchema.parse(menuItemJson());
    const other = MenuItemSchema.parse(menuItemJson({ id: 'dish-2', name: 'Choy' }));
    const answered = { ...item, isOrderable: false };
    const menu = replaceMenuItem(
      {
        items: [item, other],
        sections: [
          { title: 'Issiq taomlar', items: [item] },
          { title: 'Ichimliklar', items: [other] },
        ],
      },
      answered,
    );
    expect(menu.items).toEqual([answered, other]);
    expect(menu.sections.map((section) => section.items)).toEqual([[answered], [other]]);
  });

  it.each([
    ['a blank name', { name: '  ', price: '30000' }, null],
    ['a price of 0', { name: 'Lavash', price: '0' }, null],
    ['no price', { name: 'Lavash', price: '' }, null],
    ['a dish', { name: ' Lavash ', price: '32000' }, { name: 'Lavash', priceSom: 32_000 }],
  ])('%s sends %o', (_case, fields, dish) => {
    expect(newDishOf({ description: ' ', section: '', ...fields })).toEqual(dish);
  });

  it.each([
    ['the tokens', '0.24s', 'cubic-bezier(0.77, 0, 0.175, 1)', false, 0.24, [0.77, 0, 0.175, 1]],
    ['milliseconds', '240ms', 'ease', false, 0.24, 'easeInOut'],
    ['reduced motion or keyboard input', '0.24s', 'ease', true, 0, 'easeInOut'],
  ])('the lane move with %s', (_case, duration, easing, instant, seconds, ease) => {
    expect(laneTransition(duration, easing, instant)).toEqual({ duration: seconds, ease });
  });
});

describe('clockTime', () => {
  it('shows a time that is not one as nothing instead of throwing out of the render', () => {
    expect(clockTime('2025-02-30T10:00:00.000Z')).toBe('');
    expect(clockTime('not-a-time')).toBe('');
  });
});
