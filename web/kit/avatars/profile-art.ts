// The profile badge and style pictures, one per name, emitted by the build as hashed assets.
// ("no-inline": the content-security policy and the shell's asset table expect files, not data URLs.)
const pictureModules = import.meta.glob<string>('../../assets/profile-art/*.png', {
  eager: true,
  import: 'default',
  query: '?no-inline',
});

function pictureName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1, -'.png'.length);
}

/** The picture URL of every profile art name. */
export const PROFILE_ART_IMAGES: ReadonlyMap<string, string> = new Map(
  Object.entries(pictureModules).map(([path, url]) => [pictureName(path), url]),
);

/** The Uzbek label of every profile art name. */
export const PROFILE_ART_LABELS: ReadonlyMap<string, string> = new Map([
  ['sun', 'Quyosh'],
  ['star', 'Yulduz'],
  ['clover', 'Beda'],
  ['flame', 'Alanga'],
  ['cloud', 'Bulut'],
  ['rainbow', 'Kamalak'],
  ['mountain', "Tog'"],
  ['wave', "To'lqin"],
  ['leaf', 'Barg'],
  ['flower', 'Gul'],
  ['bird', 'Qush'],
  ['fish', 'Baliq'],
  ['paw', 'Panja'],
  ['turtle', 'Toshbaqa'],
  ['bee', 'Asalari'],
  ['lightning', 'Chaqmoq'],
  ['music', 'Musiqa'],
  ['book', 'Kitob'],
  ['camera', 'Kamera'],
  ['coffee', 'Qahva'],
  ['gift', "Sovg'a"],
  ['smile', 'Tabassum'],
  ['peace', 'Tinchlik'],
  ['diamond', 'Olmos'],
  ['galaxy', 'Galaktika'],
  ['prism', 'Prizma'],
  ['wings', 'Qanotlar'],
  ['infinity', 'Cheksizlik'],
  ['trophy', 'Kubok'],
  ['crest', 'Qalqon'],
  ['laurel', 'Dafna'],
  ['rose', 'Atirgul'],
  ['tulip', 'Lola'],
  ['bouquet', 'Guldasta'],
  ['bloom', 'Bloom'],
  ['executive', 'Executive'],
  ['heritage', 'Heritage'],
  ['visionary', 'Visionary'],
  ['apex', 'Apex'],
  ['orbit', 'Orbit'],
  ['crown', 'Crown'],
  ['butterfly', 'Butterfly'],
  ['heart', 'Heart'],
  ['shell', 'Shell'],
  ['lantern', 'Lantern'],
  ['teapot', 'Teapot'],
  ['pomegranate', 'Anor'],
  ['lotus', 'Nilufar'],
  ['owl', 'Boyqush'],
  ['compass', 'Kompas'],
  ['key', 'Kalit'],
  ['phoenix', 'Feniks'],
  ['hourglass', 'Qumsoat'],
  ['anchor', 'Langar'],
  ['happy', 'Quvonchli'],
  ['sad', 'Xafa'],
  ['inlove', 'Oshiq'],
  ['heartbroken', 'Yuragi singan'],
  ['calm', 'Sokin'],
  ['hopeful', 'Umidli'],
  ['flying', 'Parvoz'],
  ['engaged', 'Unashtirilgan'],
  ['celebrating', 'Bayram'],
  ['dreaming', 'Orzular'],
  ['grateful', 'Minnatdor'],
  ['energized', "G'ayratli"],
  ['moon', 'Oy'],
  ['comet', 'Kometa'],
  ['snowflake', 'Qor parchasi'],
  ['rocket', 'Raketa'],
  ['armored', 'Zirhli niqob'],
  ['bitcoin', 'Bitcoin'],
  ['robot', 'Robot'],
  ['masquerade', 'Maskarad'],
  ['sneaker', 'Krossovka'],
  ['timepiece', 'Hashamatli soat'],
]);

// Names come from other users' records: only plain lower-case words may pick a picture.
const ART_NAME = /^[a-z]+$/;

/** The picture of a profile badge or style name, or null. */
export function profileArtUrl(name: string | null | undefined): string | null {
  if (!name || !ART_NAME.test(name)) return null;
  return PROFILE_ART_IMAGES.get(name) ?? null;
}

/** The Uzbek label of a name; an unknown name is shown with each of its words capitalised. */
export function profileArtLabel(name: string): string {
  return (
    PROFILE_ART_LABELS.get(name) ?? name.replace(/(?<=^|[-_])./gu, (letter) => letter.toUpperCase())
  );
}
