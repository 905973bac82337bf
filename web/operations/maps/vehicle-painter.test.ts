import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CopyRecorder,
  paintCopies,
  startOffscreenPainter,
  type PainterMessage,
  type PainterWorker,
  type SpriteTarget,
} from './vehicle-painter';
import type { VehicleMark } from './vehicle-marks';
import { paintVehicles, type VehicleSprites } from './vehicle-sprites';

type Matrix = readonly [number, number, number, number, number, number];

interface Copy {
  readonly sprite: string;
  /** Where the copy's corners land on the canvas, in device pixels. */
  readonly corners: readonly (readonly [number, number])[];
  readonly smoothed: boolean;
}

const round = (value: number) => Math.round(value * 1000) / 1000;

function multiply(a: Matrix, b: Matrix): Matrix {
  return [
    a[0] * b[0] + a[2] * b[1],
    a[1] * b[0] + a[3] * b[1],
    a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3],
    a[0] * b[4] + a[2] * b[5] + a[4],
    a[1] * b[4] + a[3] * b[5] + a[5],
  ];
}

// A 2D context that follows its transform and keeps where each copy landed.
function matrixContext() {
  const copies: Copy[] = [];
  let matrix: Matrix = [1, 0, 0, 1, 0, 0];
  const stack: { matrix: Matrix; smoothing: boolean }[] = [];
  const context = {
    imageSmoothingEnabled: true,
    width: 0,
    height: 0,
    cleared: 0,
    setTransform(a: number, b: number, c: number, d: number, e: number, f: number) {
      matrix = [a, b, c, d, e, f];
    },
    clearRect() {
      context.cleared += 1;
    },
    save() {
      stack.push({ matrix, smoothing: context.imageSmoothingEnabled });
    },
    restore() {
      const top = stack.pop();
      if (!top) return;
      matrix = top.matrix;
      context.imageSmoothingEnabled = top.smoothing;
    },
    translate(x: number, y: number) {
      matrix = multiply(matrix, [1, 0, 0, 1, x, y]);
    },
    rotate(angle: number) {
      const cos = Math.cos(angle);
      const sin = Math.sin(angle);
      matrix = multiply(matrix, [cos, sin, -sin, cos, 0, 0]);
    },
    drawImage(sprite: object, left: number, top: number, width: number, height: number) {
      const at = (x: number, y: number) =>
        [
          round(matrix[0] * x + matrix[2] * y + matrix[4]),
          round(matrix[1] * x + matrix[3] * y + matrix[5]),
        ] as const;
      copies.push({
        sprite: (sprite as { name: string }).name,
        corners: [at(left, top), at(left + width, top + height)],
        smoothed: context.imageSmoothingEnabled,
      });
    },
  };
  return { context, copies };
}

function sprite(name: string, width: number, height: number) {
  return { name, width, height } as unknown as ImageBitmap;
}

// Sprites named after their look; sizes in device pixels at ratio 2.
const sprites = {
  ratio: 2,
  disc: (kind: string, colours: { disc: string }) => sprite(`disc ${kind} ${colours.disc}`, 72, 76),
  icon: (colour: string) => sprite(`car ${colour}`, 40, 40),
  caption: (text: string) => ({ sprite: sprite(`caption ${text}`, 60, 36), width: 30 }),
} as unknown as VehicleSprites;

const mark = (key: string, headingDeg: number | null, isAvailable: boolean): VehicleMark => ({
  key,
  position: { lat: 0, lng: 0 },
  kind: headingDeg === null ? 'courier' : 'driver',
  name: key,
  isAvailable,
  distanceM: 500,
  captionText: '500 m',
  headingDeg,
});

const placed = [
  { mark: mark('upright', null, true), x: 100.3, y: 50.26 },
  { mark: mark('turned', 35, false), x: 240.7, y: 120.1 },
];

function spriteStore() {
  const byId = new Map<number, ImageBitmap>();
  const ids = new Map<ImageBitmap, number>();
  const idOf = (each: ImageBitmap) => {
    let id = ids.get(each);
    if (id === undefined) {
      id = ids.size;
      ids.set(each, id);
      byId.set(id, each);
    }
    return id;
  };
  return { byId, idOf };
}

// The worker program, run here with messages as the page would post them.
function runWorker() {
  let listener: ((event: { data: PainterMessage }) => void) | undefined;
  paintCopies(
    {
      addEventListener: (_type, each) => {
        listener = each;
      },
    },
    9,
  );
  return (message: PainterMessage) => {
    listener?.({ data: message });
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the painting worker', () => {
  it('draws the copies the page recorded where the page would have drawn them', () => {
    const onPage = matrixContext();
    onPage.context.setTransform(2, 0, 0, 2, 0, 0);
    onPage.context.imageSmoothingEnabled = true;
    const drawnOnPage = paintVehicles(onPage.context, placed, sprites);

    const store = spriteStore();
    const recorder = new CopyRecorder(store.idOf);
    const drawnRecorded = paintVehicles(recorder, placed, sprites);
    const inWorker = matrixContext();
    const canvas = { width: 0, height: 0, getContext: () => inWorker.context };
    const post = runWorker();
    post({ type: 'canvas', canvas: canvas as unknown as OffscreenCanvas });
    for (const [id, bitmap] of store.byId) post({ type: 'sprite', id, bitmap });
    post({ type: 'frame', width: 800, height: 600, ratio: 2, copies: recorder.take() });

    expect(inWorker.copies).toEqual(onPage.copies);
    // Upright disc, turned car, and a caption for each.
    expect(inWorker.copies.map((copy) => [copy.sprite.split(' ')[0], copy.smoothed])).toEqual([
      ['disc', false],
      ['caption', false],
      ['disc', false],
      ['car', true],
      ['caption', false],
    ]);
    expect(drawnRecorded).toEqual(drawnOnPage);
    expect([canvas.width, canvas.height, inWorker.context.cleared]).toEqual([800, 600, 1]);
  });

  it('ignores frames before its canvas and copies of sprites it was never sent', () => {
    const inWorker = matrixContext();
    const canvas = { width: 10, height: 10, getContext: () => inWorker.context };
    const post = runWorker();
    const frame = (copies: number[]) => {
      post({ type: 'frame', width: 10, height: 10, ratio: 1, copies: Float64Array.from(copies) });
    };
    frame([0, 1, 2, 3, 4, 0, 0, 0, 0]);
    post({ type: 'canvas', canvas: canvas as unknown as OffscreenCanvas });
    post({ type: 'sprite', id: 0, bitmap: sprite('known', 3, 4) });
    frame([7, 1, 2, 3, 4, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0]);
    expect(inWorker.copies.map((copy) => copy.sprite)).toEqual(['known']);
    expect(inWorker.context.cleared).toBe(1);
  });

  it('fails, for the page to see, when its canvas gives no 2D context', () => {
    const post = runWorker();
    const canvas = { width: 0, height: 0, getContext: () => null };
    expect(() => {
      post({ type: 'canvas', canvas: canvas as unknown as OffscreenCanvas });
    }).toThrow();
  });
});

describe('handing the canvas to a worker', () => {
  interface FakeWorker extends PainterWorker {
    readonly messages: PainterMessage[];
    fail(): void;
    terminated: boolean;
  }

  function fakeWorker(): FakeWorker {
    const onError: (() => void)[] = [];
    const worker: FakeWorker = {
      messages: [],
      terminated: false,
      postMessage(message) {
        worker.messages.push(message);
      },
      addEventListener(_type, listener) {
        onError.push(listener);
      },
      terminate() {
        worker.terminated = true;
      },
      fail() {
        for (const listener of onError) listener();
      },
    };
    return worker;
  }

  function offscreenCanvas() {
    vi.stubGlobal('Worker', function Worker() {
      // Never started: the tests give their own.
    });
    vi.stubGlobal('OffscreenCanvas', function OffscreenCanvas() {
      // Only looked for.
    });
    vi.stubGlobal('ImageBitmap', function ImageBitmap() {
      // Only looked for.
    });
    const canvas = document.createElement('canvas');
    const offscreen = { offscreen: true } as unknown as OffscreenCanvas;
    canvas.transferControlToOffscreen = () => offscreen;
    return { canvas, offscreen };
  }

  it('stays on the page where the canvas cannot go to a worker', () => {
    const start = vi.fn(fakeWorker);
    expect(startOffscreenPainter(document.createElement('canvas'), vi.fn(), start)).toBeNull();
    expect(start).not.toHaveBeenCalled();
  });

  it('stays on the page, keeping the canvas, when no worker starts', () => {
    const { canvas } = offscreenCanvas();
    const transfer = vi.spyOn(canvas, 'transferControlToOffscreen');
    const start = () => {
      throw new Error('refused by the policy');
    };
    expect(startOffscreenPainter(canvas, vi.fn(), start)).toBeNull();
    expect(transfer).not.toHaveBeenCalled();
  });

  it('sends the canvas, each sprite once, then copy lists; a failure is told once', () => {
    const { canvas, offscreen } = offscreenCanvas();
    const worker = fakeWorker();
    const onFailure = vi.fn();
    const painter = startOffscreenPainter(canvas, onFailure, () => worker);
    if (!painter) throw new Error('expected a painter');
    const disc = sprite('disc', 4, 4);
    const draw = vi.fn((target: SpriteTarget) => {
      target.drawImage(disc, 1, 2, 2, 2);
      target.drawImage(disc, 5, 6, 2, 2);
    });
    painter.paint(20, 10, 2, draw);
    painter.paint(20, 10, 2, draw);
    expect(worker.messages.map((message) => message.type)).toEqual([
      'canvas',
      'sprite',
      'frame',
      'frame',
    ]);
    expect(worker.messages[0]).toEqual({ type: 'canvas', canvas: offscreen });
    const frame = worker.messages[3];
    expect(frame?.type === 'frame' ? [...frame.copies] : []).toEqual([
      0, 1, 2, 2, 2, 0, 0, 0, 0, 0, 5, 6, 2, 2, 0, 0, 0, 0,
    ]);
    worker.fail();
    worker.fail();
    painter.paint(20, 10, 2, draw);
    expect(onFailure).toHaveBeenCalledTimes(1);
    expect(worker.terminated).toBe(true);
    expect(worker.messages).toHaveLength(4);
  });
});
