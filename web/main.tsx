// The configuration is read first: a broken build setting stops the client before anything renders.
import './service/config';
import { applyStartupOutcome, startSession, startupVault } from './service/bootstrap';
import { primeDeviceContext } from './service/device-context';
import { sessionLikelyStored } from './service/session-hint';
import { sessionStore } from './service/session-store';
import { startPairingEarly } from './app/pairing/early-pairing';
import { closeDialogsOnEscape } from './kit/dialog-escape';
import { blockStrayFileDrops } from './app/root/block-stray-file-drops';
import './styles/index.css';

const container = document.getElementById('root');
if (!container) {
  throw new Error('The page has no #root element to render into');
}

blockStrayFileDrops(window);
closeDialogsOnEscape(document);
// The vault read, the client's description and a first pairing ticket go out now, before the
// interface's own code (React and the screens) is fetched and run: it loads while they travel.
// The start-up's outcome is applied as soon as it is known, so a window without a session asks
// for its ticket then, not once the interface has drawn.
primeDeviceContext();
startPairingEarly(sessionStore);
void startSession().then((outcome) => {
  applyStartupOutcome(outcome);
});

// A window with a session fetches the interface while its vault is read and its bootstrap
// travels (the last start-up's hint says so before the vault answers); one without pairs first,
// and fetches it only once signed in.
const loadInterface = () => import('./app/root/render-app');
const interfaceEarly = sessionLikelyStored() ? loadInterface() : null;
// A failed early load is tried again below, where its failure is reported.
interfaceEarly?.catch(() => undefined);

async function showWindow(root: HTMLElement): Promise<void> {
  if ((await startupVault()) === 'empty') {
    const { pairBeforeInterface } = await import('./app/pairing/pair-before-interface');
    await pairBeforeInterface(root);
  }
  const { renderApp } = await (interfaceEarly ?? loadInterface()).catch(loadInterface);
  renderApp(root);
}

void showWindow(container);
