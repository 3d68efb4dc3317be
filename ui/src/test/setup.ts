import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { useTransportForTests } from '../api/bridge';

afterEach(() => {
  cleanup();
  useTransportForTests(null);
});
