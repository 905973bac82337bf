// The HTML elements the operations maps place in their overlays (order and trip pins, destination
// pins) and what a vehicle's marker says.
import { formatDistance } from './maps-bootstrap';

const NEAR_M = 1_000;
const MID_M = 3_000;
const CODE_TAIL = 4;

export type DistanceBand = 'unknown' | 'near' | 'mid' | 'far';

export function distanceBand(metres: number | null): DistanceBand {
  if (metres === null) return 'unknown';
  if (metres <= NEAR_M) return 'near';
  if (metres <= MID_M) return 'mid';
  return 'far';
}

// 24 × 24 line icons; fixed markup with no data in it.
const ICON_PATHS = {
  restaurant: '<path d="M7 3v8M4 3v5a3 3 0 0 0 6 0V3M7 11v10M17 3c-2 2-3 4-3 7h3v11"/>',
  parcel: '<path d="M3 7l9-4 9 4-9 4-9-4zM3 7v10l9 4 9-4V7M12 11v10"/>',
  rider: '<circle cx="12" cy="7" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>',
  recipient: '<circle cx="12" cy="8" r="4"/><path d="M6 21v-2a6 6 0 0 1 12 0v2"/>',
  location:
    '<path d="M12 21s-7-6.5-7-12a7 7 0 0 1 14 0c0 5.5-7 12-7 12z"/><circle cx="12" cy="9" r="2.5"/>',
};

export type IconName = keyof typeof ICON_PATHS;

// Parsed once per icon and cloned: pins are rebuilt as their orders and trips change.
const iconTemplates = new Map<IconName, HTMLElement>();

function iconTemplate(name: IconName): HTMLElement {
  let template = iconTemplates.get(name);
  if (!template) {
    template = document.createElement('span');
    template.className = `operations-map-icon ${name}`;
    template.setAttribute('aria-hidden', 'true');
    template.innerHTML = `<svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${ICON_PATHS[name]}</svg>`;
    iconTemplates.set(name, template);
  }
  return template;
}

function icon(name: IconName): HTMLElement {
  return iconTemplate(name).cloneNode(true) as HTMLElement;
}

function caption(text: string): HTMLElement {
  const element = document.createElement('span');
  element.className = 'operations-map-caption';
  element.textContent = text;
  return element;
}

export interface PinSubject {
  readonly code: string;
  readonly pickupAddress: string;
  readonly openIssues: number;
}

export function pinCaption(subject: PinSubject): string {
  return subject.openIssues > 0 ? `!${subject.openIssues}` : subject.code.slice(-CODE_TAIL);
}

/**
 * An order's or trip's pin: a button that selects it, with its short caption beside it (outside
 * the button, whose accessible name says what it opens).
 */
export function subjectPin(
  subject: PinSubject,
  className: string,
  iconName: IconName,
  accessibleName: string,
  onSelect: () => void,
): HTMLElement {
  const holder = document.createElement('div');
  holder.className = 'operations-subject-pin';
  const pin = document.createElement('button');
  pin.type = 'button';
  pin.className = className;
  pin.title = `${subject.code}: ${subject.pickupAddress}`;
  pin.setAttribute('aria-label', accessibleName);
  pin.append(icon(iconName));
  pin.addEventListener('click', (event) => {
    // The map underneath would take the click as a pick.
    event.stopPropagation();
    onSelect();
  });
  holder.append(pin, caption(pinCaption(subject)));
  return holder;
}

export function destinationPin(
  className: string,
  title: string,
  iconName: IconName,
  captionText: string | null,
): HTMLElement {
  const pin = document.createElement('div');
  pin.className = className;
  pin.title = title;
  pin.append(icon(iconName));
  if (captionText !== null) pin.append(caption(captionText));
  return pin;
}

export function courierCaption(distanceToNearestOrderM: number | null): string {
  return formatDistance(distanceToNearestOrderM);
}

export function driverCaption(driver: {
  isAvailable: boolean;
  distanceToNearestTripM: number | null;
  activeTrip: { code: string } | null;
}): string {
  if (driver.isAvailable) return formatDistance(driver.distanceToNearestTripM);
  return driver.activeTrip ? driver.activeTrip.code.slice(-CODE_TAIL) : 'Band';
}
