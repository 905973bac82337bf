// The configuration is read first: a broken build setting stops the client before anything renders.
import './service/config';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { startSession } from './service/bootstrap';
import { primeDeviceContext } from './service/device-context';
import { sessionStore } from './service/session-store';
import { startPairingEarly } from './app/pairing/early-pairing';
import { App } from './app/root/app';
import { closeDialogsOnEscape } from './kit/dialog-escape';
import { blockStrayFileDrops } from './app/root/block-stray-file-drops';
import './styles/index.css';

const container = document.getElementById('root');
if (!container) {
  throw new Error('The page has no #root element to render into');
}

blockStrayFileDrops(window);
closeDialogsOnEscape(document);
// The vault read, the client's description and a first pairing ticket go out now, while React
// renders the first frame.
primeDeviceContext();
startPairingEarly(sessionStore);
void startSession();

createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
