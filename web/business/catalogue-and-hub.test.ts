// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ManagedBusinessSchema, type Business } from '../service/types';
import { staffServicesText } from './catalogue/business-catalogue';
import { isActiveAppointment, readinessChecks } from './business-overview';
import { consolesOf, matchBusinesses } from './business-picker';
import {
  businessAfterChange,
  catalogueBody,
  type CatalogueOutcome,
} from './catalogue/catalogue-changes';
import { catalogueFeedbackText } from './catalogue/catalogue-feedback';
import { newBusinessOf } from './create-business-dialog';
import { serviceFieldsOf, serviceInputOf } from './catalogue/service-dialog';
import { managedBusinessJson } from './shared/business.test-support';
import { todayDateKey } from '../kit';

const business = ManagedBusinessSchema.parse(managedBusinessJson());
const service = business.services[0];
if (service === undefined) throw new Error('the fixture has a service');

describe('catalogue request bodies', () => {
  it.each([
    [{ kind: 'services', id: 's', action: 'availability', next: false }, { isActive: false }],
    [{ kind: 'services', id: 's', action: 'availability', next: true }, { isActive: true }],
    [{ kind: 'services', id: 's', action: 'restore' }, { isActive: true }],
    [{ kind: 'staff', id: 'm', action: 'availability', next: true }, { isBookable: true }],
    [
      { kind: 'staff', id: 'm', action: 'restore' },
      { isActive: true, isBookable: false },
    ],
    [{ kind: 'services', id: 's', action: 'remove' }, null],
    [{ kind: 'staff', id: 'm', action: 'remove' }, null],
  ] as const)('%o sends %o', (change, body) => {
    expect(catalogueBody(change)).toEqual(body);
  });

  it.each([
    ['an edit with the price cleared', { price: '' }, service, null],
    ['an edit with a new price', { price: '95000' }, service, 9_500_000],
    ['a new service without a price', { price: '' }, undefined, null],
    ['a new service with a price', { price: '12000' }, undefined, 1_200_000],
  ] as const)('%s sends priceTiyin %s', (_case, change, record, tiyin) => {
    const input = serviceInputOf(
      { ...serviceFieldsOf(record), name: 'Soch olish', ...change },
      record,
    );
    expect(input.priceTiyin).toBe(tiyin);
  });

  it('saves a stored price that is not whole som unchanged as the same tiyin', () => {
    const odd = { ...service, price: { ...service.price, tiyin: 12_345 } };
    const fields = serviceFieldsOf(odd);
    expect(fields.price).toBe('123.45');
    expect(serviceInputOf({ ...fields, name: ' Soch olish ' }, odd)).toEqual({
      name: 'Soch olish',
      description: '',
      durationMin: 45,
      priceTiyin: 12_345,
    });
  });

  it('keeps a removed record that has bookings, deactivated', () => {
    const kept = businessAfterChange(
      business,
      { kind: 'staff', id: 'st-1', action: 'remove' },
      { kind: 'removed', deleted: false },
    );
    expect(kept.staff[0]).toMatchObject({ isActive: false, isBookable: false });
    const dropped = businessAfterChange(
      business,
      { kind: 'services', id: 's-1', action: 'remove' },
      { kind: 'removed', deleted: true },
    );
    expect(dropped.services).toEqual([]);
  });

  it.each([
    [[], 'Barcha xizmatlar'],
    [['s-1'], 'Soch olish'],
    [['gone-1', 'gone-2'], '2 xizmat'],
  ] as const)('a member limited to %o gives "%s"', (serviceIds, text) => {
    expect(staffServicesText({ serviceIds: [...serviceIds] }, business.services)).toBe(text);
  });

  type Change = Parameters<typeof catalogueFeedbackText>[0];
  const change = (
    action: 'availability' | 'remove',
    status: 'pending' | 'success' | 'error',
    data?: CatalogueOutcome,
  ): Change => ({
    input: { kind: 'services', id: 's-1', businessId: 'b-1', action },
    record: 'services:s-1',
    status,
    data,
    error: null,
    submittedAt: 1,
  });

  it.each([
    ['an edit dialog saving', undefined, true, 'Saqlanmoqda…'],
    ['nothing yet', undefined, false, null],
    ['a failure', change('availability', 'error'), false, 'Saqlanmadi.'],
    [
      'a switch saved',
      change('availability', 'success', { kind: 'services', record: service }),
      false,
      'Saqlandi.',
    ],
    [
      'a removal kept',
      change('remove', 'success', { kind: 'removed', deleted: false }),
      false,
      'Faolsizlantirildi. Mavjud bandlovlar saqlandi.',
    ],
    [
      'a removal done',
      change('remove', 'success', { kind: 'removed', deleted: true }),
      false,
      'Olib tashlandi.',
    ],
    ['a removal running', change('remove', 'pending'), true, 'Olib tashlanmoqda…'],
  ] as const)('status line of %s', (_case, latest, pending, text) => {
    expect(catalogueFeedbackText(latest, pending)).toBe(text);
  });
});

describe('readiness checks', () => {
  it.each([
    ['a complete business', {}, [true, true, false, true, true]],
    [
      'a bare food business',
      {
        location: null,
        hours: [],
        contact: { phone: ' ', website: null, socialLinks: {} },
        services: [],
        category: { ...business.category, vertical: 'FOOD' },
      },
      [false, false, false, true, false],
    ],
    ['a business with no services', { services: [] }, [true, true, false, false, true]],
  ] as const)('%s', (_case, change, met) => {
    const checked = readinessChecks(ManagedBusinessSchema.parse(managedBusinessJson(change)));
    expect(checked.map((check) => check.met)).toEqual(met);
  });

  it('reads "Restoran rejimi" for a food business', () => {
    const food = managedBusinessJson({ category: { ...business.category, vertical: 'FOOD' } });
    expect(readinessChecks(ManagedBusinessSchema.parse(food))[3]?.label).toBe('Restoran rejimi');
  });

  it.each([
    ['CONFIRMED', true],
    ['WAITING', true],
    ['COMPLETED', false],
    ['CANCELLED', false],
    ['NO_SHOW', false],
    ['EXPIRED', false],
  ])('an appointment %s is active: %s', (status, active) => {
    expect(isActiveAppointment({ status })).toBe(active);
  });
});

describe('picker and creation', () => {
  const entries: Business[] = [
    business,
    {
      ...business,
      id: 'b-2',
      name: 'Lavash Markaz',
      location: null,
      category: { ...business.category, nameUz: 'Kafe' },
    },
  ];

  it.each([
    ['', ['b-1', 'b-2']],
    ['  CHILONZOR ', ['b-1']],
    ['sartarosh', ['b-1']],
    ['lavash', ['b-2']],
    ['Samarqand', []],
  ] as const)('the query "%s" matches %o', (query, ids) => {
    expect(matchBusinesses(entries, query).map((entry) => entry.id)).toEqual(ids);
  });

  it.each([
    ['NONE', []],
    ['DELIVERY', ['delivery']],
    ['TAXI', ['taxi']],
    ['BOTH', ['delivery', 'taxi']],
  ] as const)('the role %s opens %o', (role, consoles) => {
    expect(consolesOf(role)).toEqual(consoles);
  });

  it.each([
    [
      'a phone with a plus, blanks, brackets and hyphens',
      { phone: '+998 (90) 123-45-67' },
      { phone: '998901234567' },
    ],
    ['a phone of blanks only', { phone: '   ' }, {}],
    [
      'a trimmed description and address',
      { description: ' Soch ', address: ' Toshkent ' },
      { description: 'Soch', address: 'Toshkent' },
    ],
  ] as const)('%s', (_case, change, extra) => {
    const form = {
      name: ' Yangi ',
      categoryId: 'c',
      description: '',
      address: '',
      phone: '',
      ...change,
    };
    expect(newBusinessOf(form)).toEqual({ name: 'Yangi', categoryId: 'c', ...extra });
  });

  it.each([
    ['a blank name', ' ', 'c'],
    ['a name of one character, as the field asks for two', ' A ', 'c'],
    ['no category', 'Ok', ''],
  ])('sends nothing with %s', (_case, name, categoryId) => {
    const form = { name, categoryId, description: '', address: '', phone: '' };
    expect(newBusinessOf(form)).toBeNull();
  });

  it.each([
    [new Date(2025, 0, 5, 23, 59), '2025-01-05'],
    [new Date(2025, 11, 31, 0, 0), '2025-12-31'],
  ])('today of %s is %s', (now, key) => {
    expect(todayDateKey(now)).toBe(key);
  });
});
