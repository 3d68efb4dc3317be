import './app/sendAtStart';
import './styles/fonts.css';
import './styles/global.css';
import { CompanyScreen } from './app/screens';
import { knownAtStart, startAnswered } from './app/startRequests';

// How long the first drawing waits for the start's answers. The core answers them in a few
// milliseconds once the page's code has run; a start that takes longer (a large store being
// checked) shows the waiting page after this.
const FIRST_DRAWING_WAIT_MS = 150;

const root = document.getElementById('root');
if (root) {
  // The components and the engine that draws them come in a file of their own, which the page's
  // head asks for beside this one: this small file sends the start's requests as soon as it has
  // run, and the core answers them while the browser still reads the large one.
  // Drawn with the answers in, the page is laid out and painted once, with the month in place,
  // instead of first as the waiting page and again as the working shell.
  // In company mode the first drawing is the company screen, whose file is read before it too.
  const answered = startAnswered(FIRST_DRAWING_WAIT_MS).then(() => {
    const company = knownAtStart().company;
    return company?.ok && company.value.enabled ? CompanyScreen.read() : undefined;
  });
  void Promise.all([import('./app/root'), answered]).then(([{ drawPage }]) => drawPage(root));
}
