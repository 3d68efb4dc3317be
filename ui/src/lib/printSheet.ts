// Printing from the page: the page's print rules show only one sheet element while the document
// root carries that sheet's attribute, so what is printed goes there for the time of the print
// and nothing of it stays behind afterwards.

export const CLEAN_UP_AFTER_MS = 1_500;

export interface PrintSheet {
  // The sheet's element id; a sheet left by an earlier print that never ended is not printed twice.
  id: string;
  // The root attribute that switches the print rules to this sheet; "on" while printing.
  attribute: string;
  fill: (sheet: HTMLElement) => void;
  // Resolves once the sheet can be printed (laid out, its fonts loaded).
  ready: () => Promise<unknown>;
  print: () => void;
}

// In the window this is WebKit's own print operation (its print dialog); in a browser, the
// browser's. Both are what the page's print function starts.
export const printPage = () => window.print();

// The clean-up of the print still under way for each sheet id.
const underWay = new Map<string, () => void>();

export function printSheet({ id, attribute, fill, ready, print }: PrintSheet): void {
  // An earlier print that never ended goes first, so its late clean-up cannot take this one away.
  underWay.get(id)?.();
  document.getElementById(id)?.remove();
  const sheet = document.createElement('div');
  sheet.id = id;
  fill(sheet);
  document.body.appendChild(sheet);
  const root = document.documentElement;
  root.setAttribute(attribute, 'on');

  let cleaned = false;
  const cleanUp = () => {
    if (cleaned) return;
    cleaned = true;
    root.removeAttribute(attribute);
    sheet.remove();
    window.removeEventListener('afterprint', cleanUp);
    if (underWay.get(id) === cleanUp) underWay.delete(id);
  };
  underWay.set(id, cleanUp);
  window.addEventListener('afterprint', cleanUp);
  void ready()
    .catch(() => undefined)
    .then(() => {
      if (cleaned) return;
      try {
        print();
      } finally {
        // Some print paths never send "afterprint"; whichever comes first cleans up.
        setTimeout(cleanUp, CLEAN_UP_AFTER_MS);
      }
    });
}
