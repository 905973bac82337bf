import { BrandMark, StandaloneWindowChrome } from '../../kit';
import './startup.css';

export const STARTING_TEXT = 'Tavlo tayyorlanmoqda…';

/** Shown while the window settles whether a session exists and fetches the bootstrap. */
export function StartupScreen() {
  return (
    <main className="startup-screen">
      <StandaloneWindowChrome />
      <div className="startup-content">
        <BrandMark size={72} animated label="Tavlo" />
        <div className="startup-progress" aria-hidden="true">
          <span className="startup-progress-bar" />
        </div>
        <p className="startup-text" role="status">
          {STARTING_TEXT}
        </p>
      </div>
    </main>
  );
}
