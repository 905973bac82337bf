// The vehicles' looks drawn once as sprites and copied onto the layer's canvas at their view
// pixels, and the vehicle found under a pointer from where each one landed.
import {
  vehicleColours,
  type VehicleColours,
  type VehicleKind,
  type VehicleMark,
} from './vehicle-marks';
import type { Sprite, SpriteTarget } from './vehicle-painter';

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
const CAPTION_TEXT = '#fff';
const CAPTION_FONT_SIZE = 11;

interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/** A vehicle as drawn, in view pixels, for finding the one under the pointer. */
export interface DrawnVehicle {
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
      context.fillStyle = CAPTION_TEXT;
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
