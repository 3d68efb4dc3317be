// The update run of every page load: a few seconds after start, install a newer version at
// once, unless the user has already begun to work, in which case it is only offered.

import { useCallback, useEffect, useState } from 'react';
import { updateState } from '../api/commands';
import { checkForUpdate, installUpdate } from './update';

export const STARTUP_UPDATE_DELAY_MS = 4_000;

export interface StartupUpdate {
  // The version offered in the banner; '' when none.
  offered: string;
  putAside: boolean;
  installing: boolean;
  putBannerAside: () => void;
}

export function useStartupUpdate(): StartupUpdate {
  const [offered, setOffered] = useState('');
  const [putAside, setPutAside] = useState(false);
  const [installing, setInstalling] = useState(false);

  useEffect(() => {
    let alive = true;
    // Read only once the check is over: a key pressed while it runs still turns the
    // installation into an offer.
    let userActive = false;
    const onInput = () => {
      userActive = true;
    };
    window.addEventListener('keydown', onInput, true);
    window.addEventListener('pointerdown', onInput, true);

    const run = async () => {
      let version: string;
      let shouldCheck: boolean;
      try {
        const state = await updateState();
        version = state.found ?? '';
        shouldCheck = state.shouldCheck;
      } catch {
        return;
      }
      if (!alive) return;
      if (version === '') {
        if (!shouldCheck) return;
        const outcome = await checkForUpdate();
        if (!alive || outcome.kind !== 'found') return;
        version = outcome.version;
      }
      if (userActive) {
        setOffered(version);
        return;
      }
      setInstalling(true);
      const code = await installUpdate();
      if (!alive) return;
      setInstalling(false);
      setOffered(version);
      // A failed installation is offered again, even after the user put an earlier offer aside.
      if (code !== 'ok') setPutAside(false);
    };
    const timer = window.setTimeout(() => void run(), STARTUP_UPDATE_DELAY_MS);

    return () => {
      alive = false;
      window.clearTimeout(timer);
      window.removeEventListener('keydown', onInput, true);
      window.removeEventListener('pointerdown', onInput, true);
    };
  }, []);

  const putBannerAside = useCallback(() => setPutAside(true), []);
  return { offered, putAside, installing, putBannerAside };
}
