// Printing the roster: its SVG goes into the sheet "print-sheet", which the page's print rules
// show alone while the document root carries "data-printing".

import { printPage, printSheet } from '../../lib/printSheet';

export { CLEAN_UP_AFTER_MS } from '../../lib/printSheet';
export const PRINT_DELAY_MS = 60;

export function printRoster(svg: string, print: () => void = printPage): void {
  printSheet({
    id: 'print-sheet',
    attribute: 'data-printing',
    fill: (sheet) => {
      sheet.innerHTML = svg;
    },
    ready: () => new Promise((resolve) => setTimeout(resolve, PRINT_DELAY_MS)),
    print,
  });
}
