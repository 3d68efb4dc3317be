import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { useTransportForTests } from '../api/bridge';
import { lagLanded } from './fakeBridge';

afterEach(async () => {
  // Under FAKE_BRIDGE_LAG, the answers of the test's last commands land in the test, not the next.
  await lagLanded();
  cleanup();
  useTransportForTests(null);
  // The month the page keeps for a reload must not carry from one test into the next.
  window.sessionStorage.clear();
});
