// The pictures of the manual pages (manual/*.webp), taken of the real screens from seeded data so
// that they show what the program shows today.
//
// Every run takes them all, so a screen the manual describes that can no longer be reached the
// way the manual says fails the suite. They go into the test's output folder; with
// NEMORIKA_MANUAL_PICTURES=write they replace the pictures in manual/, which are committed:
//
//   scripts/manual-pictures
//
// after a change to a screen the manual shows.

import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import type { Locator, Page, TestInfo } from '@playwright/test';

const here = path.dirname(fileURLToPath(import.meta.url));
export const manualFolder = path.resolve(here, '..', '..', 'manual');

// Lossy WebP keeps a screen of Japanese text legible at about a tenth of a PNG's size.
const webpQuality = 0.8;
// Room kept around a dialog's picture, so its shadow and edge show.
const margin = 12;

export class ManualPictures {
  private scratch: Page | undefined;
  private readonly pageText: Promise<string>;

  constructor(
    private readonly page: Page,
    private readonly testInfo: TestInfo,
    manualPage: string,
  ) {
    this.pageText = readFile(path.join(manualFolder, manualPage), 'utf8');
  }

  // Takes the window, or the part of it that `part` covers, as manual/NAME.webp. The manual page
  // must show the picture: a picture no page uses is a mistake in this list.
  async take(name: string, part?: Locator): Promise<void> {
    if (!(await this.pageText).includes(`src="${name}.webp"`)) {
      throw new Error(`the manual page shows no picture ${name}.webp`);
    }
    // Nothing may be moving, blinking or hovered when the picture is taken.
    await this.page.mouse.move(0, 0);
    await this.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    let clip: { x: number; y: number; width: number; height: number } | undefined;
    if (part) {
      const box = await part.boundingBox();
      if (!box) throw new Error(`${name}: the part to take is not on the screen`);
      const view = this.page.viewportSize()!;
      const x = Math.max(0, Math.floor(box.x - margin));
      const y = Math.max(0, Math.floor(box.y - margin));
      clip = {
        x,
        y,
        width: Math.min(view.width, Math.ceil(box.x + box.width + margin)) - x,
        height: Math.min(view.height, Math.ceil(box.y + box.height + margin)) - y,
      };
    }
    const png = await this.page.screenshot({ clip, animations: 'disabled', caret: 'hide' });
    const webp = await this.toWebp(png);
    const target =
      process.env.NEMORIKA_MANUAL_PICTURES === 'write' ? path.join(manualFolder, `${name}.webp`) : this.testInfo.outputPath(`${name}.webp`);
    await writeFile(target, webp);
  }

  // Chromium's own encoder, in a blank page of the same browser: no other tool to install.
  private async toWebp(png: Buffer): Promise<Buffer> {
    this.scratch ??= await this.page.context().newPage();
    const url = await this.scratch.evaluate(
      async ([source, quality]) => {
        const image = new Image();
        image.src = source as string;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        canvas.getContext('2d')!.drawImage(image, 0, 0);
        return canvas.toDataURL('image/webp', quality as number);
      },
      [`data:image/png;base64,${png.toString('base64')}`, webpQuality] as const,
    );
    if (!url.startsWith('data:image/webp;base64,')) throw new Error('this Chromium cannot write WebP');
    return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  }

  async close(): Promise<void> {
    await this.scratch?.close();
  }
}
