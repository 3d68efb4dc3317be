// Printing the roster: the page's print rules show only the element "print-sheet" while the
// document root carries "data-printing", so the roster's SVG goes there for the time of the
// print and nothing of it stays behind afterwards.

export const PRINT_DELAY_MS = 60;
export const CLEAN_UP_AFTER_MS = 1_500;

// In the window this is WebKit's own print operation (its print dialog); in a browser, the
// browser's. Both are what the page's print function starts.
const printPage = () => window.print();

export function printRoster(svg: string, print: () => void = printPage): void {
  // A sheet left by an earlier print that never ended is not printed twice.
  document.getElementById('print-sheet')?.remove();
  const sheet = document.createElement('div');
  sheet.id = 'print-sheet';
  sheet.innerHTML = svg;
  document.body.appendChild(sheet);
  const root = document.documentElement;
  root.setAttribute('data-printing', 'on');

  let cleaned = false;
  const cleanUp = () => {
    if (cleaned) return;
    cleaned = true;
    root.removeAttribute('data-printing');
    sheet.remove();
    window.removeEventListener('afterprint', cleanUp);
  };
  window.addEventListener('afterprint', cleanUp);
  setTimeout(() => {
    try {
      print();
    } finally {
      // Some print paths never send "afterprint"; whichever comes first cleans up.
      setTimeout(cleanUp, CLEAN_UP_AFTER_MS);
    }
  }, PRINT_DELAY_MS);
}
