import { useCallback, useEffect, useState } from 'react';
import { earlyPairingResult, earlyPairingStart } from './early-pairing';
import {
  defaultPairingServices,
  PAIRING_LOADING,
  runPairingAttempt,
  type PairingServices,
  type PairingState,
} from './pairing-flow';

export interface DesktopPairing {
  readonly state: PairingState;
  /** 0 at first; every renewal raises it. */
  readonly attempt: number;
  /** Drops the current ticket and starts a new one. */
  readonly renew: () => void;
}

/** Runs a pairing attempt while the screen is shown; a renewal or leaving cancels it. */
export function useDesktopPairing(
  services: PairingServices = defaultPairingServices,
): DesktopPairing {
  const [attempt, setAttempt] = useState(0);
  // A code the early start already has is in the first frame: no loading state drawn before it.
  const [state, setState] = useState<PairingState>(() => {
    const ready = earlyPairingResult();
    return ready ? { phase: 'ready', ...ready } : PAIRING_LOADING;
  });

  useEffect(() => {
    const controller = new AbortController();
    // The first attempt takes up the start begun when the window turned to pairing, if any.
    const started = attempt === 0 ? earlyPairingStart() : undefined;
    void runPairingAttempt(services, controller.signal, setState, started);
    return () => {
      controller.abort();
    };
  }, [attempt, services]);

  const renew = useCallback(() => {
    setState(PAIRING_LOADING);
    setAttempt((current) => current + 1);
  }, []);

  return { state, attempt, renew };
}
