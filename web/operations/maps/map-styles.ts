/// <reference types="google.maps" />
// The consoles' map look: the light and dark palettes, the map styles drawn from them, and the
// colour scheme the system asks for.

export type ColorScheme = 'light' | 'dark';

export const COLOR_SCHEME_QUERY = '(prefers-color-scheme: dark)';

const MAP_PALETTE_LIGHT = {
  land: '#eef0f4',
  surface: '#ffffff',
  border: '#d3d6df',
  ink: '#3c414d',
  inkSoft: '#7c828f',
  water: '#c9dbe4',
  park: '#dfe9dd',
  motorway: '#ffffff',
  motorwayEdge: '#c4c9d4',
  arterial: '#ffffff',
  local: '#f7f8fa',
};

const MAP_PALETTE_DARK: typeof MAP_PALETTE_LIGHT = {
  land: '#171a20',
  surface: '#22252d',
  border: '#3d424e',
  ink: '#c8cdd8',
  inkSoft: '#858c9a',
  water: '#141d24',
  park: '#1b241d',
  motorway: '#39404d',
  motorwayEdge: '#4a5261',
  arterial: '#2f353f',
  local: '#262b33',
};

export function mapPalette(scheme: ColorScheme) {
  return scheme === 'dark' ? MAP_PALETTE_DARK : MAP_PALETTE_LIGHT;
}

export function operationsMapStyles(scheme: ColorScheme): google.maps.MapTypeStyle[] {
  const p = mapPalette(scheme);
  const off = [{ visibility: 'off' }];
  const rule = (
    featureType: string | undefined,
    elementType: string | undefined,
    stylers: google.maps.MapTypeStyle['stylers'],
  ): google.maps.MapTypeStyle => ({
    ...(featureType !== undefined ? { featureType } : {}),
    ...(elementType !== undefined ? { elementType } : {}),
    stylers,
  });
  return [
    rule(undefined, 'geometry', [{ color: p.land }]),
    rule(undefined, 'labels.text.fill', [{ color: p.ink }]),
    rule(undefined, 'labels.text.stroke', [{ color: p.land }, { weight: 3 }]),
    rule(undefined, 'labels.icon', off),
    rule('poi.business', undefined, off),
    rule('poi.attraction', undefined, off),
    rule('poi.medical', 'labels', off),
    rule('poi.place_of_worship', 'labels', off),
    rule('poi.park', 'geometry', [{ color: p.park }]),
    rule('water', 'geometry', [{ color: p.water }]),
    rule('water', 'labels.text.fill', [{ color: p.inkSoft }]),
    rule('transit.station', 'geometry', [{ color: p.surface }]),
    rule('transit.line', 'geometry', [{ color: p.border }]),
    rule('road.highway', 'geometry.fill', [{ color: p.motorway }]),
    rule('road.highway', 'geometry.stroke', [{ color: p.motorwayEdge }]),
    rule('road.arterial', 'geometry.fill', [{ color: p.arterial }]),
    rule('road.arterial', 'geometry.stroke', [{ color: p.border }]),
    rule('road.local', 'geometry.fill', [{ color: p.local }]),
    rule('road.local', 'geometry.stroke', off),
    rule('road.local', 'labels.text.fill', [{ color: p.inkSoft }]),
    rule('road.highway', 'labels.icon', [{ visibility: 'on' }]),
    rule('administrative', 'geometry.stroke', [{ color: p.border }]),
    rule('administrative.land_parcel', undefined, off),
    rule('landscape.man_made', 'geometry', [{ color: p.land }]),
  ];
}

export function systemScheme(): ColorScheme {
  return window.matchMedia(COLOR_SCHEME_QUERY).matches ? 'dark' : 'light';
}
