import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { FileDialogHost } from '../components/FileDialogHost';
import { App } from './App';

// Draws the page into its root element.
export function drawPage(root: HTMLElement): void {
  createRoot(root).render(
    <StrictMode>
      <App />
      <FileDialogHost />
    </StrictMode>,
  );
}
