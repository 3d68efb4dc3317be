// The page's components and the engine that draws them, in a file of their own that runs after
// the entry has sent the start's requests (see vite.config.ts).
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { FileDialogHost } from '../components/FileDialogHost';
import { App } from './App';
import { CompanyScreen } from './screens';
import { knownAtStart, startAnswered } from './startRequests';

// How long the first drawing waits for the start's answers. The core answers them in a few
// milliseconds once the page's code has run; a start that takes longer (a large store being
// checked) shows the waiting page after this.
const FIRST_DRAWING_WAIT_MS = 150;

const root = document.getElementById('root');
if (root) {
  // Drawn with the answers in, the page is laid out and painted once, with the month in place,
  // instead of first as the waiting page and again as the working shell. In company mode the
  // first drawing is the company screen, whose file is read before it too.
  void startAnswered(FIRST_DRAWING_WAIT_MS)
    .then(() => {
      const company = knownAtStart().company;
      return company?.ok && company.value.enabled ? CompanyScreen.read() : undefined;
    })
    .then(() =>
      createRoot(root).render(
        <StrictMode>
          <App />
          <FileDialogHost />
        </StrictMode>,
      ),
    );
}
