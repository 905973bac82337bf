// The pairing screen, drawn without React: a window that starts without a session shows it before
// the interface's code is fetched, and the signed-in window's gate shows the same screen after a
// sign-out. One attempt runs at a time; a renewal or stopping the screen cancels it.
import { htmlElement, icon, type IconName } from '../../kit/plain-dom';
import { createPlainWindowChrome } from '../../kit/plain-window-chrome';
import { earlyPairingResult, earlyPairingStart } from './early-pairing';
import {
  defaultPairingServices,
  PAIRING_LOADING,
  runPairingAttempt,
  type PairingPhase,
  type PairingServices,
  type PairingState,
} from './pairing-flow';
import { PAIRING_QR_SIZE } from './pairing-qr-code';
import './pairing.css';

export const QR_IMAGE_ALT = 'Tavlo Desktop kirish QR kodi';
export const RENEW_LABEL = 'Yangi QR kod';
export const VALIDITY_HINT = 'Kod 2 daqiqa amal qiladi · Ruxsatni telefoningizda tasdiqlang';

export const PHASE_TEXTS: Readonly<Record<Exclude<PairingPhase, 'ready'>, string>> = {
  loading: 'QR kod tayyorlanmoqda…',
  connecting: 'Hisob ochilmoqda…',
  expired: 'QR kod muddati tugadi',
  error: "QR kodni yuklab bo'lmadi",
};

const STEPS: readonly { readonly icon: IconName; readonly text: string }[] = [
  { icon: 'smartphone', text: 'Telefonda Tavloni oching' },
  { icon: 'scan-line', text: "Kirgan qurilmalar bo'limidan QR kodni skanerlang" },
  { icon: 'shield-check', text: 'Ulanishni tasdiqlang' },
];

const TRUST: readonly { readonly icon: IconName; readonly text: string }[] = [
  { icon: 'lock-keyhole', text: 'Himoyalangan ulanish' },
  { icon: 'check', text: 'Qurilmani telefondan boshqaring' },
];

const CARD_TITLE_ID = 'auth-pairing-title';

function brandSection(): HTMLElement {
  return htmlElement(
    'section',
    { class: 'auth-brand', 'aria-label': 'Tavlo Desktop' },
    htmlElement(
      'div',
      { class: 'brand-lockup' },
      htmlElement('img', {
        class: 'tavlo-mark',
        src: '/tavlo-mark.svg',
        width: '44',
        height: '44',
        alt: '',
        'aria-hidden': 'true',
      }),
      htmlElement('span', { class: 'brand-lockup-word' }, 'Tavlo'),
    ),
    htmlElement(
      'div',
      { class: 'auth-brand-copy' },
      htmlElement('p', { class: 'eyebrow' }, 'TAVLO DESKTOP'),
      htmlElement('h1', { class: 'auth-title' }, 'Suhbatlaringiz. Katta ekranda.'),
      htmlElement(
        'p',
        { class: 'auth-lead' },
        'Telefoningizdagi Tavlo hisobini bir necha soniyada kompyuteringizga ulang.',
      ),
    ),
    htmlElement(
      'div',
      { role: 'group', 'aria-label': 'Ulanish bosqichlari' },
      htmlElement(
        'ol',
        { class: 'auth-steps' },
        ...STEPS.map((step) =>
          htmlElement(
            'li',
            { class: 'auth-step' },
            htmlElement('span', { class: 'auth-step-icon' }, icon(step.icon, 19)),
            htmlElement('span', {}, step.text),
          ),
        ),
      ),
    ),
    htmlElement(
      'ul',
      { class: 'auth-trust' },
      ...TRUST.map((item) =>
        htmlElement('li', {}, icon(item.icon, 15), htmlElement('span', {}, item.text)),
      ),
    ),
  );
}

/** What the code frame holds in `state`: the code's image, or the phase's icon and text. */
function frameContent(state: PairingState): HTMLElement {
  if (state.phase === 'ready') {
    return htmlElement('img', {
      class: 'auth-qr-image',
      src: state.qrCodeImage,
      alt: QR_IMAGE_ALT,
      width: String(PAIRING_QR_SIZE),
      height: String(PAIRING_QR_SIZE),
    });
  }
  const working = state.phase === 'loading' || state.phase === 'connecting';
  const sign = icon(working ? 'loader-circle' : 'refresh-cw', 32);
  if (working) sign.classList.add('spin');
  return htmlElement(
    'div',
    { class: 'auth-qr-state', 'data-phase': state.phase },
    sign,
    htmlElement('p', {}, PHASE_TEXTS[state.phase]),
  );
}

function codeBlock(verificationCode: string): HTMLElement {
  return htmlElement(
    'div',
    { class: 'auth-pairing-code' },
    htmlElement('span', { class: 'auth-pairing-code-label' }, 'Tasdiqlash kodi'),
    htmlElement('strong', { class: 'auth-pairing-code-digits' }, verificationCode),
    htmlElement(
      'span',
      { class: 'auth-pairing-code-hint' },
      "Telefoningizda shu kod ko'rinishini tekshiring",
    ),
  );
}

/** A place in the page that holds one element or nothing (an empty comment keeps its spot). */
function slot() {
  let current: ChildNode = document.createComment('');
  return {
    node: () => current,
    fill(next: ChildNode | null) {
      const replacement = next ?? document.createComment('');
      if (replacement === current) return;
      current.replaceWith(replacement);
      current = replacement;
    },
  };
}

export interface PairingScreen {
  /** Cancels the attempt and stops following the window; the page stays in its container. */
  stop(): void;
}

/**
 * Draws the pairing screen into `container` and runs its attempts. The first attempt takes up
 * the start begun when the window turned to pairing, so a code it already has is in the first
 * frame; a renewal asks for a new ticket.
 */
export function showPairingScreen(
  container: HTMLElement,
  services: PairingServices = defaultPairingServices,
): PairingScreen {
  let stopped = false;
  let controller = new AbortController();

  // Focusable from script only: a renewal removes the button that had focus, and focus waits here.
  const frame = htmlElement('div', {
    class: 'auth-qr-frame',
    'aria-live': 'polite',
    tabindex: '-1',
  });
  const code = slot();
  const failure = slot();
  const action = slot();
  // A window control the shell could not carry out is said here: no toast area exists yet.
  const controlFailure = slot();
  const chrome = createPlainWindowChrome((text) => {
    controlFailure.fill(htmlElement('p', { class: 'auth-pairing-error', role: 'alert' }, text));
  });

  const renew = () => {
    if (stopped) return;
    frame.focus();
    controller.abort();
    controller = new AbortController();
    show(PAIRING_LOADING);
    void runPairingAttempt(services, controller.signal, show);
  };
  const renewButton = htmlElement(
    'button',
    { type: 'button', class: 'button button-primary auth-submit' },
    icon('refresh-cw', 17),
    RENEW_LABEL,
  );
  renewButton.addEventListener('click', renew);
  const hint = htmlElement('p', { class: 'auth-pairing-hint' }, VALIDITY_HINT);

  function show(state: PairingState): void {
    if (stopped) return;
    frame.replaceChildren(frameContent(state));
    code.fill(state.phase === 'ready' ? codeBlock(state.ticket.verificationCode) : null);
    failure.fill(
      state.phase === 'error'
        ? htmlElement('p', { class: 'auth-pairing-error', role: 'alert' }, state.error)
        : null,
    );
    action.fill(state.phase === 'expired' || state.phase === 'error' ? renewButton : hint);
  }

  const page = htmlElement(
    'main',
    { class: 'auth-page auth-pairing-page' },
    chrome.element,
    htmlElement('div', { class: 'auth-ambient auth-ambient-one', 'aria-hidden': 'true' }),
    htmlElement('div', { class: 'auth-ambient auth-ambient-two', 'aria-hidden': 'true' }),
    htmlElement(
      'div',
      { class: 'auth-layout' },
      brandSection(),
      htmlElement(
        'section',
        { class: 'auth-card auth-pairing-card', 'aria-labelledby': CARD_TITLE_ID },
        htmlElement('p', { class: 'eyebrow' }, 'TEZ VA XAVFSIZ KIRISH'),
        htmlElement('h2', { id: CARD_TITLE_ID, class: 'auth-card-title' }, 'QR kod orqali kiring'),
        htmlElement(
          'p',
          { class: 'auth-card-description' },
          'Telefoningizda ',
          htmlElement('strong', {}, 'Sozlamalar → Maxfiylik va xavfsizlik → Kirgan qurilmalar'),
          " bo'limini oching.",
        ),
        frame,
        code.node(),
        failure.node(),
        action.node(),
        controlFailure.node(),
      ),
    ),
  );

  const ready = earlyPairingResult();
  show(ready ? { phase: 'ready', ...ready } : PAIRING_LOADING);
  container.append(page);
  void runPairingAttempt(services, controller.signal, show, earlyPairingStart());

  return {
    stop: () => {
      stopped = true;
      controller.abort();
      chrome.stop();
    },
  };
}
