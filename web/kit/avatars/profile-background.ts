import type { CSSProperties } from 'react';

/** Dark, middle and light colour of a profile background. */
export type ProfileBackgroundPalette = readonly [dark: string, middle: string, light: string];

export const DEFAULT_PROFILE_BACKGROUND = 'aurora';
const AURORA: ProfileBackgroundPalette = ['#241C63', '#4F46E5', '#0E7490'];

export const PROFILE_BACKGROUND_PALETTES: ReadonlyMap<string, ProfileBackgroundPalette> = new Map<
  string,
  ProfileBackgroundPalette
>([
  [DEFAULT_PROFILE_BACKGROUND, AURORA],
  ['suzani', ['#3A0E2C', '#7A1436', '#B24234']],
  ['girih', ['#0E1636', '#243A8F', '#4338CA']],
  ['pakhta', ['#33230A', '#8A5A12', '#C99034']],
  ['chorsu', ['#05262E', '#0E6A73', '#159AA2']],
  ['toqi', ['#34170B', '#8A3E17', '#C2570C']],
  ['daryo', ['#04203A', '#0B4A7A', '#0E8FD0']],
  ['osmon', ['#05060F', '#161B3D', '#33306B']],
  ['tog', ['#04241C', '#0E5F45', '#11A277']],
  ['anor', ['#2C0512', '#8C0F2E', '#CE2B2B']],
  ['grafit', ['#14161C', '#282D38', '#3E4557']],
  ['shafaq', ['#380B2C', '#9D174D', '#E1601C']],
  ['koshin', ['#062837', '#08647A', '#2197A8']],
  ['islimiy', ['#0A2723', '#155E50', '#3B997A']],
  ['sahro', ['#372018', '#88502C', '#C0854D']],
  ['atlas', ['#102A3A', '#27546C', '#4D8493']],
  ['oyna', ['#25133D', '#623C76', '#9C6386']],
  ['shabada', ['#072B31', '#17666E', '#3DA9A2']],
  ['ipak', ['#151638', '#403064', '#785A91']],
  ['kamalak', ['#221335', '#51326F', '#7A517F']],
  ['qamish', ['#102924', '#375B47', '#6C8D63']],
  ['orbita', ['#111532', '#333A73', '#5E6EAD']],
  ['mehr', ['#2D0B1E', '#711738', '#B83263']],
  ['pul', ['#061B14', '#103B2E', '#176148']],
  ['avto', ['#0B0D12', '#242831', '#5B2730']],
  ['musiqa', ['#120E25', '#2D2751', '#504273']],
  ['sport', ['#071A12', '#163A2A', '#28583D']],
  ['geymer', ['#100B25', '#34245F', '#613C91']],
  ['qahva', ['#17100B', '#3E2B20', '#6E4A32']],
  ['lola', ['#0D1C15', '#244735', '#4D6B42']],
  ['kitob', ['#080F20', '#182C50', '#29476E']],
  ['kod', ['#040711', '#0D1729', '#17343B']],
  ['fitnes', ['#101508', '#2C3B20', '#52623A']],
  ['sayohat', ['#071A24', '#173441', '#285868']],
  ['kamera', ['#090A0C', '#202329', '#4E4333']],
  ['non', ['#1E130A', '#513119', '#85542B']],
  ['talaba', ['#091426', '#1B3152', '#304C73']],
  ['unashtirilgan', ['#25101F', '#542442', '#7D385E']],
  ['turmush', ['#1D130E', '#493025', '#704936']],
  ['oltin', ['#0A0805', '#1E1810', '#3E3117']],
  ['olmos', ['#090D12', '#1E293B', '#4A5A70']],
  ['marvarid', ['#180D12', '#3F2733', '#7E5762']],
]);

/** The palette of a background name; unknown and absent names get the default one. */
export function profileBackgroundPalette(
  name: string | null | undefined,
): ProfileBackgroundPalette {
  return (name ? PROFILE_BACKGROUND_PALETTES.get(name) : undefined) ?? AURORA;
}

/** The inline style of a profile cover: a soft light spot over a diagonal gradient. */
export function profileBackgroundStyle(name: string | null | undefined): CSSProperties {
  const [dark, middle, light] = profileBackgroundPalette(name);
  return {
    background:
      `radial-gradient(circle at 72% 15%, ${light}bb, transparent 46%), ` +
      `linear-gradient(135deg, ${dark}, ${middle} 58%, ${light})`,
  };
}
