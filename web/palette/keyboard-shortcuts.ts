/** The shortcuts dialog's table: sections of labels with their key caps. */
export const KEYBOARD_SHORTCUTS: readonly {
  readonly section: string;
  readonly entries: readonly { readonly label: string; readonly keys: readonly string[] }[];
}[] = [
  {
    section: 'Umumiy',
    entries: [
      { label: 'Tezkor qidiruv', keys: ['Ctrl', 'K'] },
      { label: 'Yangi suhbat', keys: ['Ctrl', 'N'] },
      { label: "Shu ro'yxat", keys: ['Ctrl', '/'] },
    ],
  },
  {
    section: 'Suhbatlar',
    entries: [
      { label: 'Keyingi yoki oldingi suhbat', keys: ['Alt', '↑ ↓'] },
      { label: "O'qilmagan suhbatlar bo'ylab", keys: ['Alt', 'Shift', '↑ ↓'] },
      { label: 'Suhbat ichida qidirish', keys: ['Ctrl', 'F'] },
    ],
  },
  {
    section: 'Xabar yozish',
    entries: [
      { label: 'Yuborish', keys: ['Ctrl', 'Enter'] },
      { label: 'Formatlash panelini ochish', keys: ['Ctrl', 'Shift', 'X'] },
      { label: 'Oxirgi xabaringizni tahrirlash', keys: ['↑'] },
      { label: 'Odamni eslatish', keys: ['@'] },
    ],
  },
];
