import { useEffect, useState } from 'react';
import { BrandMarkGlyph, useReducedMotion } from '../../kit';
import { ConversationSurface } from './conversation-surface';

const GLYPH_SCALE = 0.0703125;
const LAST_ANIMATION = 'welcome-converse-right';
// The entrance plays once per page, on the first welcome view only.
let introduced = false;

function Keys({ keys }: { readonly keys: readonly string[] }) {
  return (
    <>
      {keys.map((key) => (
        <kbd key={key}>{key}</kbd>
      ))}
    </>
  );
}

export function ConversationWelcome() {
  const reducedMotion = useReducedMotion();
  const [introduce, setIntroduce] = useState(
    () =>
      !introduced &&
      !reducedMotion &&
      document.documentElement.getAttribute('data-input') !== 'keyboard',
  );
  useEffect(() => {
    introduced = true;
  }, []);
  useEffect(() => {
    if (!introduce) return;
    const stop = () => {
      setIntroduce(false);
    };
    window.addEventListener('keydown', stop);
    return () => {
      window.removeEventListener('keydown', stop);
    };
  }, [introduce]);

  return (
    <ConversationSurface surface="chat" className="conversation-welcome">
      <svg
        className="conversation-welcome-art"
        viewBox="0 0 296 208"
        aria-hidden="true"
        data-introduce={introduce && !reducedMotion ? '' : undefined}
        onAnimationEnd={(event) => {
          if (event.animationName === LAST_ANIMATION) setIntroduce(false);
        }}
      >
        <ellipse className="welcome-orbit" cx="148" cy="104" rx="132" ry="84" />
        <ellipse className="welcome-orbit" cx="148" cy="104" rx="96" ry="60" />
        <circle className="welcome-satellite" cx="28" cy="80" r="6" />
        <circle className="welcome-satellite" cx="262" cy="140" r="5" />
        <rect
          className="welcome-card welcome-card-left"
          x="26"
          y="116"
          width="92"
          height="40"
          rx="14"
        />
        <rect
          className="welcome-card welcome-card-right"
          x="178"
          y="44"
          width="92"
          height="40"
          rx="14"
        />
        <circle className="welcome-emblem" cx="148" cy="104" r="34" />
        <g transform={`translate(112 68) scale(${String(GLYPH_SCALE)})`}>
          <BrandMarkGlyph />
        </g>
      </svg>
      <small className="conversation-welcome-eyebrow">TAVLO DESKTOP</small>
      <h2>Suhbatingiz uchun joy tayyor.</h2>
      <p>
        Chap tomondan suhbatni tanlang yoki <kbd>Ctrl K</kbd> bilan istalgan odam va kanalga
        o&apos;ting.
      </p>
      <ul className="conversation-welcome-hints">
        <li>
          <Keys keys={['Ctrl', 'K']} /> Tez o&apos;tish
        </li>
        <li>
          <Keys keys={['Ctrl', 'N']} /> Yangi xabar
        </li>
      </ul>
    </ConversationSurface>
  );
}
