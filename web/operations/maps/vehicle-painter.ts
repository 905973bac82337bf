// The vehicle layer's canvas painted by a worker. The page still decides what goes where (the
// map's projection and the hover boxes live there) and keeps the sprites; it sends each sprite
// once and then, per redraw, only a list of copies. Copying a thousand sprites and, without a
// GPU, rastering the canvas at every commit no longer take the page's main thread.

// A bitmap where the engine has them (copying one costs nothing up front); else a canvas, which
// each copy snapshots.
export type Sprite = ImageBitmap | HTMLCanvasElement;

/** What painting needs of a 2D context: copies of sprites, some of them turned. */
export interface SpriteTarget {
  imageSmoothingEnabled: boolean;
  save(): void;
  restore(): void;
  translate(x: number, y: number): void;
  rotate(angle: number): void;
  drawImage(sprite: Sprite, left: number, top: number, width: number, height: number): void;
}

// One copy in the list: sprite id, left, top, width, height (CSS pixels, in the turned frame),
// the frame's origin x and y, its angle, and 1 when the copy is smoothed.
const COPY_FIELDS = 9;

export type PainterMessage =
  | { readonly type: 'canvas'; readonly canvas: OffscreenCanvas }
  | { readonly type: 'sprite'; readonly id: number; readonly bitmap: ImageBitmap }
  | {
      readonly type: 'frame';
      readonly width: number;
      readonly height: number;
      readonly ratio: number;
      readonly copies: Float64Array;
    };

interface PainterScope {
  addEventListener(type: 'message', listener: (event: { data: PainterMessage }) => void): void;
}

/**
 * The worker's whole program. It is sent to the worker as its own source text, so it uses nothing
 * from outside its body.
 */
export function paintCopies(scope: PainterScope, fields: number): void {
  let canvas: OffscreenCanvas | null = null;
  let context: OffscreenCanvasRenderingContext2D | null = null;
  const sprites = new Map<number, ImageBitmap>();
  scope.addEventListener('message', (event) => {
    const message = event.data;
    if (message.type === 'canvas') {
      canvas = message.canvas;
      context = canvas.getContext('2d');
      // Thrown, it reaches the page as the worker's error, and the page paints the canvas itself.
      if (!context) throw new Error('The offscreen canvas gives no 2D context');
      return;
    }
    if (message.type === 'sprite') {
      sprites.set(message.id, message.bitmap);
      return;
    }
    if (!canvas || !context) return;
    const { width, height, ratio, copies } = message;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, width, height);
    for (let at = 0; at + fields <= copies.length; at += fields) {
      const sprite = sprites.get(copies[at] ?? -1);
      if (!sprite) continue;
      const angle = copies[at + 7] ?? 0;
      const cos = Math.cos(angle) * ratio;
      const sin = Math.sin(angle) * ratio;
      context.setTransform(
        cos,
        sin,
        -sin,
        cos,
        (copies[at + 5] ?? 0) * ratio,
        (copies[at + 6] ?? 0) * ratio,
      );
      context.imageSmoothingEnabled = copies[at + 8] === 1;
      context.drawImage(
        sprite,
        copies[at + 1] ?? 0,
        copies[at + 2] ?? 0,
        copies[at + 3] ?? 0,
        copies[at + 4] ?? 0,
      );
    }
  });
}

/** The part of a Worker the painter uses; tests give a stand-in. */
export interface PainterWorker {
  postMessage(message: PainterMessage, transfer?: Transferable[]): void;
  addEventListener(type: 'error', listener: () => void): void;
  terminate(): void;
}

function startBlobWorker(): PainterWorker {
  const source = `(${paintCopies.toString()})(self, ${String(COPY_FIELDS)});`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  return worker;
}

/**
 * Records what paintVehicles copies, as the worker's copy list. Only the turns paintVehicles uses
 * are kept: one save, a translate and a rotate, then a restore.
 */
export class CopyRecorder implements SpriteTarget {
  imageSmoothingEnabled = false;
  private copies: number[] = [];
  private originX = 0;
  private originY = 0;
  private angle = 0;
  private saved: { smoothing: boolean } | null = null;

  constructor(private readonly idOf: (sprite: ImageBitmap) => number) {}

  save(): void {
    this.saved = { smoothing: this.imageSmoothingEnabled };
  }

  restore(): void {
    this.imageSmoothingEnabled = this.saved?.smoothing ?? false;
    this.saved = null;
    this.originX = 0;
    this.originY = 0;
    this.angle = 0;
  }

  translate(x: number, y: number): void {
    this.originX += x;
    this.originY += y;
  }

  rotate(angle: number): void {
    this.angle += angle;
  }

  drawImage(sprite: ImageBitmap, left: number, top: number, width: number, height: number) {
    this.copies.push(
      this.idOf(sprite),
      left,
      top,
      width,
      height,
      this.originX,
      this.originY,
      this.angle,
      this.imageSmoothingEnabled ? 1 : 0,
    );
  }

  take(): Float64Array {
    const list = Float64Array.from(this.copies);
    this.copies = [];
    return list;
  }
}

/** A canvas painted by a worker: sprites sent once each, then copy lists. */
export interface OffscreenPainter {
  /** Paints what `draw` records; the canvas is `width` × `height` device pixels. */
  paint(width: number, height: number, ratio: number, draw: (target: SpriteTarget) => void): void;
  stop(): void;
}

/**
 * Hands `canvas` to a painting worker, or gives null where that cannot be done (no worker,
 * no offscreen canvas, sprites that are not bitmaps); the page then paints the canvas itself.
 * `onFailure` is told when a started worker fails: the canvas is lost to the page by then.
 */
export function startOffscreenPainter(
  canvas: HTMLCanvasElement,
  onFailure: () => void,
  start: () => PainterWorker = startBlobWorker,
): OffscreenPainter | null {
  if (
    typeof Worker !== 'function' ||
    typeof OffscreenCanvas !== 'function' ||
    typeof ImageBitmap !== 'function' ||
    typeof canvas.transferControlToOffscreen !== 'function'
  )
    return null;
  let worker: PainterWorker;
  let offscreen: OffscreenCanvas;
  try {
    worker = start();
  } catch {
    return null;
  }
  try {
    offscreen = canvas.transferControlToOffscreen();
  } catch {
    worker.terminate();
    return null;
  }
  worker.postMessage({ type: 'canvas', canvas: offscreen }, [offscreen]);
  let stopped = false;
  worker.addEventListener('error', () => {
    if (stopped) return;
    stopped = true;
    worker.terminate();
    onFailure();
  });
  const ids = new WeakMap<ImageBitmap, number>();
  let nextId = 0;
  const recorder = new CopyRecorder((sprite) => {
    let id = ids.get(sprite);
    if (id === undefined) {
      id = nextId;
      nextId += 1;
      ids.set(sprite, id);
      // Copied, not moved: the page keeps its sprite for the sizes it reads.
      worker.postMessage({ type: 'sprite', id, bitmap: sprite });
    }
    return id;
  });
  return {
    paint(width, height, ratio, draw) {
      if (stopped) return;
      draw(recorder);
      const copies = recorder.take();
      worker.postMessage({ type: 'frame', width, height, ratio, copies }, [copies.buffer]);
    },
    stop() {
      stopped = true;
      worker.terminate();
    },
  };
}
