// The emoji the pickers offer, each with the Uzbek label that is its tooltip, name and search text.

export interface EmojiEntry {
  readonly emoji: string;
  readonly label: string;
}

export interface EmojiCategory {
  readonly title: string;
  readonly emoji: readonly EmojiEntry[];
}

const entries = (pairs: readonly (readonly [string, string])[]): EmojiEntry[] =>
  pairs.map(([emoji, label]) => ({ emoji, label }));

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  {
    title: 'Yuzlar',
    emoji: entries([
      ['\u{1F600}', 'Tabassum'],
      ['\u{1F604}', 'Quvonch'],
      ['\u{1F60A}', 'Xursand'],
      ['\u{1F602}', 'Kulgi'],
      ['\u{1F923}', 'Qattiq kulgi'],
      ['\u{1F60D}', 'Yoqdi'],
      ['\u{1F970}', 'Mehr'],
      ['\u{1F618}', "O'pich"],
      ['\u{1F60E}', "Zo'r"],
      ['\u{1F929}', 'Hayajon'],
      ['\u{1F914}', "O'ylayapman"],
      ['\u{1F62E}', 'Hayrat'],
      ['\u{1F622}', 'Xafa'],
      ['\u{1F62D}', "Yig'i"],
      ['\u{1F605}', 'Yengillik'],
      ['\u{1F634}', 'Uyqu'],
      ['\u{1F621}', 'Jahl'],
      ['\u{1F973}', 'Bayram'],
      ['\u{1F917}', 'Quchoq'],
      ['\u{1F643}', 'Hazil'],
    ]),
  },
  {
    title: "Qo'llar",
    emoji: entries([
      ['\u{1F44D}', "Ma'qul"],
      ['\u{1F44E}', 'Yoqmadi'],
      ['\u{1F44F}', 'Olqish'],
      ['\u{1F64F}', 'Rahmat'],
      ['\u{1F91D}', 'Kelishdik'],
      ['\u{1F44B}', 'Salom'],
      ['\u{1F4AA}', 'Kuch'],
      ['\u{270C}\u{FE0F}', 'Tinchlik'],
      ['\u{1F44C}', 'Yaxshi'],
      ['\u{1F64C}', 'Yashasin'],
      ['\u{1FAE1}', "Xo'p bo'ladi"],
      ['\u{1FAF6}', 'Sevgi'],
    ]),
  },
  {
    title: 'Belgilar',
    emoji: entries([
      ['\u{2764}\u{FE0F}', 'Yurak'],
      ['\u{1F49C}', 'Binafsha yurak'],
      ['\u{1F499}', "Ko'k yurak"],
      ['\u{1F49A}', 'Yashil yurak'],
      ['\u{1F389}', 'Tabrik'],
      ['\u{2728}', 'Ajoyib'],
      ['\u{1F525}', 'Olov'],
      ['\u{1F4AF}', 'Yuz foiz'],
      ['\u{2705}', 'Tayyor'],
      ['\u{274C}', "Yo'q"],
      ['\u{2B50}', 'Yulduz'],
      ['\u{26A1}', 'Tezkor'],
      ['\u{2757}', 'Muhim'],
      ['\u{2753}', 'Savol'],
      ['\u{1F440}', "Ko'rib chiqaman"],
      ['\u{1F680}', "Olg'a"],
    ]),
  },
  {
    title: 'Ish',
    emoji: entries([
      ['\u{1F4BC}', 'Ish'],
      ['\u{1F4CC}', 'Muhim joy'],
      ['\u{1F4CE}', 'Biriktirma'],
      ['\u{1F4C5}', 'Sana'],
      ['\u{23F0}', 'Vaqt'],
      ['\u{1F4C8}', "O'sish"],
      ['\u{1F4A1}', "G'oya"],
      ['\u{1F3C6}', "G'alaba"],
      ['\u{1F4B0}', 'Pul'],
      ['\u{1F4DE}', "Qo'ng'iroq"],
      ['\u{1F37D}\u{FE0F}', 'Ovqat'],
      ['\u{2615}', 'Choy qahva'],
    ]),
  },
];

const ALL_EMOJI: readonly EmojiEntry[] = EMOJI_CATEGORIES.flatMap((category) => category.emoji);
const LABELS = new Map(ALL_EMOJI.map((entry) => [entry.emoji, entry.label]));

/** The label of one of the table's emoji, or undefined for any other text. */
export function emojiLabel(emoji: string): string | undefined {
  return LABELS.get(emoji);
}

/** Every emoji whose label contains the search text, in table order (both in locale lower case). */
export function searchEmoji(search: string): EmojiEntry[] {
  const wanted = search.trim().toLocaleLowerCase();
  return ALL_EMOJI.filter((entry) => entry.label.toLocaleLowerCase().includes(wanted));
}
