import { RefreshCw, TriangleAlert } from 'lucide-react';
import { Button, StandaloneWindowChrome } from '../../kit';
import { reloadWindow } from './reload-window';
import './startup.css';

export const RENDER_FAILURE_TITLE = 'Tavlo tiklanishi kerak';
export const RENDER_FAILURE_TEXT =
  "Kutilmagan ko'rinish xatosi yuz berdi. Sessiyangiz xavfsiz saqlangan.";
export const RELOAD_LABEL = 'Qayta yuklash';

/** What the error boundary shows; reloading starts the window's client from the beginning. */
export function RenderFailureScreen() {
  return (
    <main className="offline-screen">
      <StandaloneWindowChrome />
      <div className="offline-content">
        <span className="offline-icon">
          <TriangleAlert size={30} aria-hidden="true" />
        </span>
        <h1 className="offline-title">{RENDER_FAILURE_TITLE}</h1>
        <p className="offline-text">{RENDER_FAILURE_TEXT}</p>
        <div className="offline-actions">
          <Button onClick={reloadWindow}>
            <RefreshCw size={17} aria-hidden="true" />
            {RELOAD_LABEL}
          </Button>
        </div>
      </div>
    </main>
  );
}
