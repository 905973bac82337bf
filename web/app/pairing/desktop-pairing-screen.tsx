import {
  Check,
  LoaderCircle,
  LockKeyhole,
  RefreshCw,
  ScanLine,
  ShieldCheck,
  Smartphone,
  type LucideIcon,
} from 'lucide-react';
import { useId, useRef, type Ref } from 'react';
import { BrandMark, Button, StandaloneWindowChrome } from '../../kit';
import type { PairingPhase, PairingState } from './pairing-flow';
import { PAIRING_QR_SIZE } from './pairing-qr-code';
import { useDesktopPairing } from './use-desktop-pairing';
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

const STEPS: readonly { readonly icon: LucideIcon; readonly text: string }[] = [
  { icon: Smartphone, text: 'Telefonda Tavloni oching' },
  { icon: ScanLine, text: "Kirgan qurilmalar bo'limidan QR kodni skanerlang" },
  { icon: ShieldCheck, text: 'Ulanishni tasdiqlang' },
];

const TRUST: readonly { readonly icon: LucideIcon; readonly text: string }[] = [
  { icon: LockKeyhole, text: 'Himoyalangan ulanish' },
  { icon: Check, text: 'Qurilmani telefondan boshqaring' },
];

function BrandSection() {
  return (
    <section className="auth-brand" aria-label="Tavlo Desktop">
      <div className="brand-lockup">
        <BrandMark size={44} />
        <span className="brand-lockup-word">Tavlo</span>
      </div>
      <div className="auth-brand-copy">
        <p className="eyebrow">TAVLO DESKTOP</p>
        <h1 className="auth-title">Suhbatlaringiz. Katta ekranda.</h1>
        <p className="auth-lead">
          Telefoningizdagi Tavlo hisobini bir necha soniyada kompyuteringizga ulang.
        </p>
      </div>
      <div role="group" aria-label="Ulanish bosqichlari">
        <ol className="auth-steps">
          {STEPS.map(({ icon: Icon, text }) => (
            <li key={text} className="auth-step">
              <span className="auth-step-icon">
                <Icon size={19} aria-hidden="true" />
              </span>
              <span>{text}</span>
            </li>
          ))}
        </ol>
      </div>
      <ul className="auth-trust">
        {TRUST.map(({ icon: Icon, text }) => (
          <li key={text}>
            <Icon size={15} aria-hidden="true" />
            <span>{text}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

// Focusable from script only: a renewal removes the button that had focus, and focus waits here.
function CodeFrame({
  state,
  ref,
}: {
  readonly state: PairingState;
  readonly ref: Ref<HTMLDivElement>;
}) {
  return (
    <div ref={ref} className="auth-qr-frame" aria-live="polite" tabIndex={-1}>
      {state.phase === 'ready' ? (
        <img
          className="auth-qr-image"
          src={state.qrCodeImage}
          alt={QR_IMAGE_ALT}
          width={PAIRING_QR_SIZE}
          height={PAIRING_QR_SIZE}
        />
      ) : (
        <div className="auth-qr-state" data-phase={state.phase}>
          {state.phase === 'loading' || state.phase === 'connecting' ? (
            <LoaderCircle className="spin" size={32} aria-hidden="true" />
          ) : (
            <RefreshCw size={32} aria-hidden="true" />
          )}
          <p>{PHASE_TEXTS[state.phase]}</p>
        </div>
      )}
    </div>
  );
}

/** The sign-in of a desktop without a session: a QR code the phone app approves. */
export function DesktopPairingScreen() {
  const { state, renew } = useDesktopPairing();
  const frame = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const canRenew = state.phase === 'expired' || state.phase === 'error';

  return (
    <main className="auth-page auth-pairing-page">
      <StandaloneWindowChrome />
      <div className="auth-ambient auth-ambient-one" aria-hidden="true" />
      <div className="auth-ambient auth-ambient-two" aria-hidden="true" />
      <div className="auth-layout">
        <BrandSection />
        <section className="auth-card auth-pairing-card" aria-labelledby={titleId}>
          <p className="eyebrow">TEZ VA XAVFSIZ KIRISH</p>
          <h2 id={titleId} className="auth-card-title">
            QR kod orqali kiring
          </h2>
          <p className="auth-card-description">
            Telefoningizda <strong>Sozlamalar → Maxfiylik va xavfsizlik → Kirgan qurilmalar</strong>{' '}
            bo&apos;limini oching.
          </p>
          <CodeFrame ref={frame} state={state} />
          {state.phase === 'ready' ? (
            <div className="auth-pairing-code">
              <span className="auth-pairing-code-label">Tasdiqlash kodi</span>
              <strong className="auth-pairing-code-digits">{state.ticket.verificationCode}</strong>
              <span className="auth-pairing-code-hint">
                Telefoningizda shu kod ko&apos;rinishini tekshiring
              </span>
            </div>
          ) : null}
          {state.phase === 'error' ? (
            <p className="auth-pairing-error" role="alert">
              {state.error}
            </p>
          ) : null}
          {canRenew ? (
            <Button
              className="auth-submit"
              onClick={() => {
                frame.current?.focus();
                renew();
              }}
            >
              <RefreshCw size={17} aria-hidden="true" />
              {RENEW_LABEL}
            </Button>
          ) : (
            <p className="auth-pairing-hint">{VALIDITY_HINT}</p>
          )}
        </section>
      </div>
    </main>
  );
}
