import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { useTransportForTests } from '../api/bridge';

afterEach(() => {
  cleanup();
  useTransportForTests(null);
  // The month the page keeps for a reload must not carry from one test into the next.
  window.sessionStorage.clear();
});
