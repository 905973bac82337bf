import { dragRegionProps } from './drag-region';
import { WindowControls } from './window-controls';

/** The bar of full-window screens that have no title bar: a drag region with the window controls. */
export function StandaloneWindowChrome() {
  return (
    <div className="standalone-window-chrome" {...dragRegionProps}>
      <WindowControls />
    </div>
  );
}
