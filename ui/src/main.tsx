import './app/sendAtStart';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { App } from './app/App';
import { startAnswered } from './app/startRequests';
import { FileDialogHost } from './components/FileDialogHost';

// How long the first drawing waits for the start's answers. The core answers them in a few
// milliseconds once the page's code has run; a start that takes longer (a large store being
// checked) shows the waiting page after this.
const FIRST_DRAWING_WAIT_MS = 150;

const root = document.getElementById('root');
if (root) {
  const draw = () =>
    createRoot(root).render(
      <StrictMode>
        <App />
        <FileDialogHost />
      </StrictMode>,
    );
  // Drawn with the answers in, the page is laid out and painted once, with the month in place,
  // instead of first as the waiting page (its text laid out in a fallback typeface, found
  // through a round trip to the browser for each size) and again as the working shell.
  void startAnswered(FIRST_DRAWING_WAIT_MS).then(draw);
}
