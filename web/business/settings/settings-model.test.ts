// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { baseDraft, draftAfterSave, isDirty, reconcileDraft } from './settings-draft';
import { settingsStatus } from './business-settings';
import {
  checkHours,
  checkProfile,
  hourNote,
  toggledDay,
  type HoursRow,
  type ProfileForm,
} from './settings-model';
import { ManagedBusinessSchema } from '../../service/types';
import { managedBusinessJson } from '../shared/business.test-support';

const profile: ProfileForm = {
  name: 'Chilonzor Barber',
  description: '',
  address: 'Toshkent, Chilonzor',
  phone: '',
  website: '',
  aiCallsEnabled: false,
};

describe('profile check', () => {
  it.each([
    ['a phone with a plus and blanks, twelve digits', { phone: '+998 90 123 45 67' }, null],
    ['a phone with brackets, dots and hyphens', { phone: '(90) 123.45-67' }, null],
    ['eight digits', { phone: '12345678' }, { phone: '9–15 ta raqam kiriting' }],
    ['a phone with letters', { phone: '90 abc 4567' }, { phone: '9–15 ta raqam kiriting' }],
    [
      'a website without a scheme',
      { website: 'barber.uz' },
      { website: "To'liq havola kiriting: https://…" },
    ],
    [
      'a mail link as website',
      { website: 'mailto:a@b.uz' },
      { website: "To'liq havola kiriting: https://…" },
    ],
    ['a one-letter name after trimming', { name: '  A ' }, { name: '2–120 ta belgi kiriting' }],
    [
      'a description over 2000 characters',
      { description: 'a'.repeat(2001) },
      { description: 'Matn juda uzun' },
    ],
    ['an address over 300 characters', { address: 'a'.repeat(301) }, { address: 'Matn juda uzun' }],
  ] as const)('%s', (_case, change, messages) => {
    const checked = checkProfile({ ...profile, ...change });
    if (messages === null) expect(checked.ok).toBe(true);
    else expect(checked.ok ? {} : checked.messages).toEqual(messages);
  });

  it('sends the phone as its digits, blanks as null and the texts trimmed', () => {
    const checked = checkProfile({
      ...profile,
      name: '  Chilonzor Barber ',
      phone: '+998 90 123 45 67',
      website: '   ',
    });
    expect(checked).toEqual({
      ok: true,
      value: { ...profile, phone: '998901234567', website: null },
    });
  });
});

const day = (
  dayOfWeek: number,
  opens: number | null,
  closes: number | null,
  isClosed = false,
): HoursRow => ({
  dayOfWeek,
  opensAtMinutes: opens,
  closesAtMinutes: closes,
  isClosed,
});

describe('hours check', () => {
  it('names every open day missing a time by its row', () => {
    const checked = checkHours([
      day(0, 540, 1080),
      day(1, null, 1080),
      day(2, null, null, true),
      day(3, 600, null),
    ]);
    expect(checked.ok ? {} : checked.messages).toEqual({
      '1.opensAtMinutes': 'Vaqtni kiriting',
      '3.closesAtMinutes': 'Vaqtni kiriting',
    });
  });

  it.each([
    ['a closed day', day(0, null, null, true), 'Dam olish'],
    ['both times equal', day(0, 540, 540), '24 soat'],
    ['closing after midnight', day(0, 1320, 120), 'Ertasi kuni'],
    ['an ordinary day', day(0, 540, 1080), null],
    ['an open day missing a time', day(0, 540, null), null],
  ] as const)('notes %s', (_case, row, note) => {
    expect(hourNote(row)).toBe(note);
  });

  it('gives a closed day with no times 09:00 to 18:00 when switched on', () => {
    const row = day(6, null, null, true);
    expect({ ...row, ...toggledDay(row) }).toEqual(day(6, 540, 1080));
  });
});

describe('settings status', () => {
  it.each([
    [true, true, true, true, 'Saqlanmoqda…'],
    [false, true, false, true, "Saqlanmadi. Qayta urinib ko'ring."],
    [false, false, true, true, "Oldingi tahrir saqlandi. Yangi o'zgarishlar saqlanmagan."],
    [false, false, false, true, "Saqlanmagan o'zgarishlar"],
    [false, false, true, false, "Barcha o'zgarishlar saqlandi"],
    [false, false, false, false, "O'zgarishlar shu yerda saqlanadi"],
  ] as const)(
    'pending %s, failed %s, succeeded %s, dirty %s: %s',
    (pending, failed, succeeded, dirty, text) => {
      expect(settingsStatus(pending, failed, succeeded, dirty)).toBe(text);
    },
  );
});

describe('settings draft', () => {
  const business = ManagedBusinessSchema.parse(managedBusinessJson());
  const fresher = { ...business, name: 'Yangi nom', description: 'Yangilandi' };

  it('takes fresher data for a kind with no unsaved edit', () => {
    const draft = baseDraft(business);
    const next = reconcileDraft(draft, fresher, () => false);
    expect(next.profile.name).toBe('Yangi nom');
    expect(isDirty(next, 'profile')).toBe(false);
  });

  it('never overwrites an unsaved edit, nor a kind whose save is pending', () => {
    const edited = {
      ...baseDraft(business),
      profile: { ...baseDraft(business).profile, phone: '1' },
    };
    expect(reconcileDraft(edited, fresher, () => false).profile.phone).toBe('1');
    const clean = baseDraft(business);
    expect(reconcileDraft(clean, fresher, (kind) => kind === 'profile').profile.name).toBe(
      business.name,
    );
  });

  it('keeps an edit made while saving; takes the answer when nothing changed meanwhile', () => {
    const draft = { ...baseDraft(business), profileRevision: 2 };
    const input = {
      kind: 'profile',
      businessId: business.id,
      value: { ...draft.profile, phone: null, website: null },
      revision: 1,
    } as const;
    const kept = draftAfterSave(
      { ...draft, profile: { ...draft.profile, description: 'yozilmoqda' } },
      input,
      fresher,
    );
    expect(kept.profile.description).toBe('yozilmoqda');
    expect(kept.savedProfile.name).toBe('Yangi nom');
    expect(draftAfterSave({ ...draft, profileRevision: 1 }, input, fresher).profile.name).toBe(
      'Yangi nom',
    );
  });
});
