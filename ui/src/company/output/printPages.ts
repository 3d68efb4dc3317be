// Printing the company pages: one section per page in the container "company-print", which the
// page's print rules show alone, page after page, while the root carries "data-company-printing".

import { printPage, printSheet } from '../../lib/printSheet';

export function printCompanyPages(pages: readonly string[], print: () => void = printPage): void {
  printSheet({
    id: 'company-print',
    attribute: 'data-company-printing',
    fill: (container) => {
      for (const page of pages) {
        const section = document.createElement('section');
        section.className = 'company-print-page';
        section.innerHTML = page;
        container.appendChild(section);
      }
    },
    // The pages name the interface's own font; printed before it is loaded they would come out
    // in a fallback font.
    ready: () => document.fonts?.ready ?? Promise.resolve(),
    print,
  });
}
