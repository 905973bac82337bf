/// <reference types="google.maps" />
// The couriers and drivers of a live map, drawn on one canvas over the map's view instead of an
// element each: a thousand moving elements cost every redraw far over a frame in paint and
// layerizing. The canvas is redrawn from the map's projection, at most once a frame; what each
// vehicle says is kept for assistive technology as the canvas's fallback list, and as the map's
// tooltip over a vehicle.
import { startOffscreenPainter, type OffscreenPainter } from './vehicle-painter';
import { paintVehicles, vehicleAt, VehicleSprites, type DrawnVehicle } from './vehicle-sprites';
import { vehicleDescription, vehicleTitle, type VehicleMark } from './vehicle-marks';

// Vehicles this far outside the view may still reach into it with their caption.
const OFF_VIEW_MARGIN = 160;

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
