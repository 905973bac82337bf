/// <reference types="google.maps" />
// The couriers and drivers of a live map, drawn on one canvas over the map's view instead of an
// element each: a thousand moving elements cost every redraw far over a frame in paint and
// layerizing. The canvas is redrawn from the map's projection, at most once a frame; what each
// vehicle says is kept for assistive technology as the canvas's fallback list, and as the map's
// tooltip over a vehicle.
import { isolatedText } from '../kit';
import { distanceBand, type DistanceBand } from './map-markers';
import {
  startOffscreenPainter,
  type OffscreenPainter,
  type Sprite,
  type SpriteTarget,
} from './vehicle-painter';

export type VehicleKind = 'courier' | 'driver';

/** What one vehicle shows, where. */
export interface VehicleMark {
  /** Stable across redraws: the vehicle's fallback entry is kept, not rebuilt. */
  readonly key: string;
  readonly position: google.maps.LatLngLiteral;
  readonly kind: VehicleKind;
  readonly name: string;
  readonly isAvailable: boolean;
  readonly distanceM: number | null;
  readonly captionText: string;
  readonly headingDeg: number | null;
}

export function vehicleTitle(mark: Pick<VehicleMark, 'name' | 'isAvailable'>): string {
  return `${isolatedText(mark.name)} — ${mark.isAvailable ? "bo'sh" : 'band'}`;
}

/** The fallback entry's text: who, whether free, and the caption beside the disc. */
export function vehicleDescription(mark: VehicleMark): string {
  return `${vehicleTitle(mark)}, ${mark.captionText}`;
}

export interface VehicleColours {
  readonly disc: string;
  readonly ring: string;
  readonly icon: string;
  readonly shadow: string;
}

// The disc colours by kind, band and state. Busy ones are faded and greyed, written out rather
// than drawn through a filter.
const AVAILABLE_DISC: Record<VehicleKind, Record<DistanceBand, string>> = {
  courier: { near: '#0f766e', mid: '#0891b2', far: '#6d28d9', unknown: '#6d28d9' },
  driver: { near: '#047857', mid: '#0891b2', far: '#6d28d9', unknown: '#6d28d9' },
};
const BUSY_DISC: Record<VehicleKind, Record<DistanceBand, string>> = {
  courier: {
    near: 'rgb(51 108 103 / 0.6)',
    mid: 'rgb(58 133 151 / 0.6)',
    far: 'rgb(90 52 150 / 0.6)',
    unknown: 'rgb(90 52 150 / 0.6)',
  },
  driver: {
    near: 'rgb(44 108 90 / 0.6)',
    mid: 'rgb(58 133 151 / 0.6)',
    far: 'rgb(90 52 150 / 0.6)',
    unknown: 'rgb(90 52 150 / 0.6)',
  },
};
const WHITE = '#fff';
const FADED_WHITE = 'rgb(255 255 255 / 0.6)';

export function vehicleColours(
  mark: Pick<VehicleMark, 'kind' | 'isAvailable' | 'distanceM'>,
): VehicleColours {
  const band = distanceBand(mark.distanceM);
  if (mark.isAvailable)
    return {
      disc: AVAILABLE_DISC[mark.kind][band],
      ring: WHITE,
      icon: WHITE,
      shadow: 'rgb(17 18 28 / 0.22)',
    };
  return {
    disc: BUSY_DISC[mark.kind][band],
    ring: FADED_WHITE,
    icon: FADED_WHITE,
    shadow: 'rgb(17 18 28 / 0.13)',
  };
}

// Sizes in CSS pixels.
const DISC_SIZE: Record<VehicleKind, number> = { courier: 34, driver: 36 };
const RING_WIDTH = 2;
const SHADOW_DROP = 2;
// The disc's centre stands on the position, 17 px from the marker's left edge.
const ANCHOR_X = 17;
const ICON_SIZE = 18;
const ICON_BOX = 24;
const ICON_STROKE = 2;
const CAR_PATH = 'M7 4h10l2 7v8H5v-8l2-7zM5 11h14M8 15h1M15 15h1';
const CAPTION_GAP = 4;
const CAPTION_PAD_X = 5;
const CAPTION_HEIGHT = 18;
const CAPTION_RADIUS = 6;
const CAPTION_BACKGROUND = 'rgb(17 18 28 / 0.78)';
const CAPTION_FONT_SIZE = 11;
// Vehicles this far outside the view may still reach into it with their caption.
const OFF_VIEW_MARGIN = 160;

interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/** A vehicle as drawn, in view pixels, for finding the one under the pointer. */
interface DrawnVehicle {
  readonly mark: VehicleMark;
  readonly box: Box;
}

interface Drawing {
  readonly context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  finish(): Sprite;
}

function spriteCanvas(cssWidth: number, cssHeight: number, ratio: number, name: string): Drawing {
  const width = Math.ceil(cssWidth * ratio);
  const height = Math.ceil(cssHeight * ratio);
  if (typeof OffscreenCanvas === 'function') {
    const offscreen = new OffscreenCanvas(width, height);
    const context = offscreen.getContext('2d');
    context?.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { context, finish: () => offscreen.transferToImageBitmap() };
  }
  const sprite = document.createElement('canvas');
  sprite.width = width;
  sprite.height = height;
  // Names what it holds, for a reader of the page and for tests that cannot see pixels.
  sprite.dataset.sprite = name;
  const context = sprite.getContext('2d');
  context?.setTransform(ratio, 0, 0, ratio, 0, 0);
  return { context, finish: () => sprite };
}

// Beyond this many captions the cache starts afresh rather than growing with every distance.
const MOST_CAPTIONS = 2_000;
const ICON_SPRITE = ICON_SIZE + 2;

/**
 * Each look drawn once and then copied: a thousand vehicles drawn shape by shape, with their text,
 * cost a frame's worth of raster on every redraw.
 */
export class VehicleSprites {
  private readonly discs = new Map<string, Sprite>();
  private readonly icons = new Map<string, Sprite>();
  private readonly captions = new Map<string, { sprite: Sprite; width: number }>();
  private car: Path2D | null = null;
  private measure: CanvasRenderingContext2D | null = null;

  constructor(
    readonly ratio: number,
    private readonly fontFamily: string,
  ) {}

  /** The disc, with the car upright in it unless it turns with a heading. */
  disc(kind: VehicleKind, colours: VehicleColours, withUprightCar: boolean): Sprite {
    const key = `${kind} ${colours.disc} ${colours.ring} ${colours.shadow} ${String(withUprightCar)}`;
    let sprite = this.discs.get(key);
    if (sprite) return sprite;
    const size = DISC_SIZE[kind];
    const radius = size / 2;
    const made = spriteCanvas(size + 2, size + 2 + SHADOW_DROP, this.ratio, `disc ${key}`);
    const context = made.context;
    if (context) {
      const centre = radius + 1;
      // The drop shadow only shows outside the disc, as a box shadow does.
      context.beginPath();
      context.arc(centre, centre + SHADOW_DROP, radius, 0, Math.PI * 2);
      context.arc(centre, centre, radius, 0, Math.PI * 2, true);
      context.fillStyle = colours.shadow;
      context.fill('evenodd');
      context.beginPath();
      context.arc(centre, centre, radius, 0, Math.PI * 2);
      context.fillStyle = colours.disc;
      context.fill();
      context.beginPath();
      context.arc(centre, centre, radius - RING_WIDTH / 2, 0, Math.PI * 2);
      context.lineWidth = RING_WIDTH;
      context.strokeStyle = colours.ring;
      context.stroke();
      if (withUprightCar) {
        context.translate(centre - ICON_SIZE / 2, centre - ICON_SIZE / 2);
        this.strokeCar(context, colours.icon);
      }
    }
    sprite = made.finish();
    this.discs.set(key, sprite);
    return sprite;
  }

  icon(colour: string): Sprite {
    let sprite = this.icons.get(colour);
    if (sprite) return sprite;
    const made = spriteCanvas(ICON_SPRITE, ICON_SPRITE, this.ratio, `car ${colour}`);
    const context = made.context;
    if (context) {
      context.translate(1, 1);
      this.strokeCar(context, colour);
    }
    sprite = made.finish();
    this.icons.set(colour, sprite);
    return sprite;
  }

  private strokeCar(
    context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D,
    colour: string,
  ) {
    const scale = ICON_SIZE / ICON_BOX;
    context.scale(scale, scale);
    context.lineCap = 'round';
    context.lineJoin = 'round';
    context.lineWidth = ICON_STROKE;
    context.strokeStyle = colour;
    this.car ??= new Path2D(CAR_PATH);
    context.stroke(this.car);
  }

  caption(text: string): { sprite: Sprite; width: number } {
    let made = this.captions.get(text);
    if (made) return made;
    if (this.captions.size >= MOST_CAPTIONS) this.captions.clear();
    const font = `700 ${String(CAPTION_FONT_SIZE)}px ${this.fontFamily}`;
    this.measure ??= document.createElement('canvas').getContext('2d');
    const measure = this.measure;
    let textWidth = text.length * CAPTION_FONT_SIZE;
    if (measure) {
      measure.font = font;
      textWidth = measure.measureText(text).width;
    }
    const width = Math.ceil(textWidth) + CAPTION_PAD_X * 2;
    const canvas = spriteCanvas(width, CAPTION_HEIGHT, this.ratio, `caption ${text}`);
    const context = canvas.context;
    if (context) {
      context.beginPath();
      context.roundRect(0, 0, width, CAPTION_HEIGHT, CAPTION_RADIUS);
      context.fillStyle = CAPTION_BACKGROUND;
      context.fill();
      context.font = font;
      context.textBaseline = 'middle';
      context.fillStyle = WHITE;
      context.fillText(text, CAPTION_PAD_X, CAPTION_HEIGHT / 2);
    }
    made = { sprite: canvas.finish(), width };
    this.captions.set(text, made);
    return made;
  }
}

/** Draws the vehicles at their view pixels from the sprites; returns where each one landed. */
export function paintVehicles(
  context: SpriteTarget,
  placed: readonly { readonly mark: VehicleMark; readonly x: number; readonly y: number }[],
  sprites: VehicleSprites,
): DrawnVehicle[] {
  const { ratio } = sprites;
  // Copies at whole device pixels and their own size are exact without smoothing (and cheaper);
  // only a turned car is resampled.
  const snap = (value: number) => Math.round(value * ratio) / ratio;
  const copy = (sprite: Sprite, left: number, top: number) => {
    context.drawImage(sprite, left, top, sprite.width / ratio, sprite.height / ratio);
  };
  context.imageSmoothingEnabled = false;
  const drawn: DrawnVehicle[] = [];
  for (const { mark, x: atX, y: atY } of placed) {
    const x = snap(atX);
    const y = snap(atY);
    const colours = vehicleColours(mark);
    const size = DISC_SIZE[mark.kind];
    const radius = size / 2;
    const cx = x - ANCHOR_X + radius;
    copy(
      sprites.disc(mark.kind, colours, mark.headingDeg === null),
      cx - radius - 1,
      y - radius - 1,
    );
    if (mark.headingDeg !== null) {
      const half = ICON_SPRITE / 2;
      context.save();
      context.imageSmoothingEnabled = true;
      context.translate(cx, y);
      context.rotate((mark.headingDeg * Math.PI) / 180);
      copy(sprites.icon(colours.icon), -half, -half);
      context.restore();
    }
    const left = x - ANCHOR_X + size + CAPTION_GAP;
    const caption = sprites.caption(mark.captionText);
    copy(caption.sprite, left, y - CAPTION_HEIGHT / 2);
    drawn.push({
      mark,
      box: {
        left: x - ANCHOR_X,
        top: y - radius,
        right: left + caption.width,
        bottom: y + radius,
      },
    });
  }
  return drawn;
}

/** The topmost vehicle drawn under a view pixel, if any. */
export function vehicleAt(
  drawn: readonly DrawnVehicle[],
  x: number,
  y: number,
): VehicleMark | null {
  for (let index = drawn.length - 1; index >= 0; index -= 1) {
    const each = drawn[index];
    if (!each) continue;
    const { box } = each;
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return each.mark;
  }
  return null;
}

/** The layer as the map frame uses it; attach it with its setMap. */
export interface VehicleLayer extends google.maps.OverlayView {
  setVehicles(marks: readonly VehicleMark[]): void;
  /** The canvas, whose fallback content lists the vehicles. */
  readonly canvas: HTMLCanvasElement;
}

type VehicleLayerClass = new (view: HTMLElement) => VehicleLayer;

let layerClass: VehicleLayerClass | null = null;

// OverlayView exists only once the "maps" library has loaded, so the class is made on first use.
function makeLayerClass(): VehicleLayerClass {
  return class CanvasVehicleLayer extends google.maps.OverlayView implements VehicleLayer {
    private surface = document.createElement('canvas');
    // Undefined until the first paint tries to hand the canvas to a worker; null: painted here.
    private painter: OffscreenPainter | null | undefined;
    private cssSize = '';
    private readonly list = document.createElement('ul');
    private readonly entries = new Map<string, HTMLLIElement>();
    private marks: readonly VehicleMark[] = [];
    private drawn: DrawnVehicle[] = [];
    private frame: number | null = null;
    private sprites: VehicleSprites | null = null;
    private fontFamily = 'sans-serif';
    private boundsListener: google.maps.MapsEventListener | null = null;
    private hovered: string | null = null;

    constructor(private readonly view: HTMLElement) {
      super();
      this.surface.className = 'operations-vehicle-layer';
      this.surface.style.position = 'absolute';
      this.surface.style.pointerEvents = 'none';
      this.surface.append(this.list);
    }

    get canvas(): HTMLCanvasElement {
      return this.surface;
    }

    setVehicles(marks: readonly VehicleMark[]) {
      this.marks = marks;
      this.updateList();
      this.schedule();
    }

    override onAdd(): void {
      // Below the pins: those are buttons and stay in sight and in reach over any vehicle.
      this.getPanes()?.overlayLayer.prepend(this.canvas);
      this.fontFamily = getComputedStyle(this.view).fontFamily || this.fontFamily;
      const map = this.getMap();
      // A drag moves the panes; the vehicles coming into view are drawn as it goes.
      if (map instanceof google.maps.Map)
        this.boundsListener = map.addListener('bounds_changed', () => {
          this.schedule();
        });
      this.view.addEventListener('mousemove', this.onPointer);
      this.view.addEventListener('mouseleave', this.onLeave);
    }

    override draw(): void {
      // The map moved or zoomed: drawn at once, so the vehicles keep up with the tiles.
      this.cancelFrame();
      this.paint();
    }

    override onRemove(): void {
      this.cancelFrame();
      this.painter?.stop();
      this.painter = undefined;
      this.boundsListener?.remove();
      this.boundsListener = null;
      this.view.removeEventListener('mousemove', this.onPointer);
      this.view.removeEventListener('mouseleave', this.onLeave);
      this.showTitle(null);
      this.canvas.remove();
    }

    private schedule() {
      if (this.frame !== null) return;
      this.frame = requestAnimationFrame(() => {
        this.frame = null;
        this.paint();
      });
    }

    private cancelFrame() {
      if (this.frame === null) return;
      cancelAnimationFrame(this.frame);
      this.frame = null;
    }

    private paint() {
      const projection = this.getProjection() as google.maps.MapCanvasProjection | null;
      const map = this.getMap();
      const centre = map instanceof google.maps.Map ? map.getCenter() : undefined;
      if (!projection || !centre) return;
      // The canvas covers the map's view; its origin in the pane's pixels follows the view.
      const inPane = projection.fromLatLngToDivPixel(centre);
      const inView = projection.fromLatLngToContainerPixel(centre);
      if (!inPane || !inView) return;
      const originX = inPane.x - inView.x;
      const originY = inPane.y - inView.y;
      const width = this.view.clientWidth;
      const height = this.view.clientHeight;
      const ratio = window.devicePixelRatio || 1;
      const canvas = this.surface;
      canvas.style.left = `${String(originX)}px`;
      canvas.style.top = `${String(originY)}px`;
      const pixelWidth = Math.round(width * ratio);
      const pixelHeight = Math.round(height * ratio);
      const cssSize = `${String(width)} ${String(height)}`;
      if (cssSize !== this.cssSize) {
        canvas.style.width = `${String(width)}px`;
        canvas.style.height = `${String(height)}px`;
        this.cssSize = cssSize;
      }
      this.painter ??= startOffscreenPainter(canvas, this.onPainterFailure);
      const placed: { mark: VehicleMark; x: number; y: number }[] = [];
      for (const mark of this.marks) {
        const pixel = projection.fromLatLngToDivPixel(mark.position);
        if (!pixel) continue;
        const x = pixel.x - originX;
        const y = pixel.y - originY;
        if (x < -OFF_VIEW_MARGIN || y < -OFF_VIEW_MARGIN) continue;
        if (x > width + OFF_VIEW_MARGIN || y > height + OFF_VIEW_MARGIN) continue;
        placed.push({ mark, x, y });
      }
      if (this.sprites?.ratio !== ratio) this.sprites = new VehicleSprites(ratio, this.fontFamily);
      const sprites = this.sprites;
      if (this.painter) {
        this.painter.paint(pixelWidth, pixelHeight, ratio, (target) => {
          this.drawn = paintVehicles(target, placed, sprites);
        });
        return;
      }
      if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
        canvas.width = pixelWidth;
        canvas.height = pixelHeight;
      }
      const context = canvas.getContext('2d');
      if (!context) return;
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, canvas.width, canvas.height);
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      this.drawn = paintVehicles(context, placed, sprites);
    }

    // The worker failed after the canvas went to it: a fresh canvas, painted here, takes its place.
    private readonly onPainterFailure = () => {
      const fresh = document.createElement('canvas');
      fresh.className = this.surface.className;
      fresh.style.cssText = this.surface.style.cssText;
      fresh.append(this.list);
      this.surface.replaceWith(fresh);
      this.surface = fresh;
      this.painter = null;
      this.schedule();
    };

    // One entry per vehicle, kept by key and rewritten only when its text changes.
    private updateList() {
      const wanted: HTMLLIElement[] = [];
      const seen = new Set<string>();
      let reordered = this.entries.size !== this.marks.length;
      for (const mark of this.marks) {
        seen.add(mark.key);
        const text = vehicleDescription(mark);
        let entry = this.entries.get(mark.key);
        if (!entry) {
          entry = document.createElement('li');
          this.entries.set(mark.key, entry);
          reordered = true;
        }
        if (entry.textContent !== text) entry.textContent = text;
        if (this.list.children[wanted.length] !== entry) reordered = true;
        wanted.push(entry);
      }
      for (const key of this.entries.keys()) if (!seen.has(key)) this.entries.delete(key);
      if (reordered) this.list.replaceChildren(...wanted);
    }

    private readonly onPointer = (event: MouseEvent) => {
      const box = this.canvas.getBoundingClientRect();
      this.showTitle(vehicleAt(this.drawn, event.clientX - box.left, event.clientY - box.top));
    };

    private readonly onLeave = () => {
      this.showTitle(null);
    };

    // The tooltip a vehicle's own element used to give.
    private showTitle(mark: VehicleMark | null) {
      const title = mark ? vehicleTitle(mark) : null;
      if (title === this.hovered) return;
      this.hovered = title;
      if (title === null) this.view.removeAttribute('title');
      else this.view.title = title;
    }
  };
}

/** The vehicle layer of a map whose view is `view` (the element the map was created in). */
export function createVehicleLayer(view: HTMLElement): VehicleLayer {
  layerClass ??= makeLayerClass();
  return new layerClass(view);
}
