// The register check of a text field over its painted layer, for any driver: paint the glyphs
// of only the field, then of only the layer, in one flat colour, photograph the same box both
// times and count the pixels that differ. One glyph out of place shows as hundreds of pixels.

import fs from "node:fs";
import path from "node:path";

const ARTIFACTS = path.resolve("build/test-artifacts/register");

export interface LayerPair {
  /** the box both layers fill */
  box: string;
  /** the scrolling element that holds the layer */
  layer: string;
  /** the layer's preformatted block */
  block: string;
  /** the text field on top */
  field: string;
}

export const DAY_LAYERS: LayerPair = { box: ".editor", layer: ".editor-layer", block: ".highlight", field: ".editor-face" };
export const NOTEBOOK_LAYERS: LayerPair = {
  box: ".notebook-search",
  layer: ".notebook-layer",
  block: ".notebook-hits",
  field: ".notebook-face",
};

const LONG_LINE =
  "A long line that has to wrap across the page, with words of every length: a, it, extraordinarily, " +
  "Pneumonoultramicroscopicsilicovolcanoconiosis, and on and on until it has wrapped two or three times.";

/** Wrapping lines, tabs at a line start and inside a line, a white-space-only line, a word longer than a line, a trailing empty line. */
export const DAY_TEXT = [
  "Morning pages.",
  LONG_LINE,
  "\tOpens with a tab,\tand one\tinside.",
  "    \t  ",
  "/idea a clip that runs long enough to wrap around the edge of the writing column once at least",
  "      and its continuation line",
  "",
  `${"Unbroken".repeat(16)} ends here.`,
  ...Array.from({ length: 14 }, (_, i) => `Line ${i + 1}: ${LONG_LINE.slice(0, 40 + i * 9)}`),
  "",
].join("\n");

/** Log entries with continuation lines, as filing writes them, each wrapping. */
export const NOTEBOOK_TEXT = Array.from(
  { length: 12 },
  (_, i) => `2025-03-${String(i + 1).padStart(2, "0")} — entry ${i + 1} ${LONG_LINE}\n\tsecond line of entry ${i + 1}\n\t\tdeeper\n\n`,
).join("");

/**
 * The style that paints one side only. Backgrounds, the editing note and the caret are taken
 * out of the picture (the note keeps its place, so a note that moved text would still show).
 */
export function paintOnly(pair: LayerPair, side: "field" | "layer"): string {
  const flat = `${pair.block} *{background:none!important;box-shadow:none!important;color:inherit!important}
.clip-editing-note{visibility:hidden!important}
${pair.field}{caret-color:transparent!important}
${pair.field}::selection{background:none!important}`;
  return side === "field"
    ? `${flat}\n${pair.layer}{visibility:hidden!important}\n${pair.field}{color:#000!important;-webkit-text-fill-color:#000!important}`
    : `${flat}\n${pair.block}{color:#000!important}\n${pair.field}{color:#0000!important;-webkit-text-fill-color:#0000!important}`;
}

export interface PixelDiff {
  width: number;
  height: number;
  differing: number;
  /** the first differing pixel, to say where to look */
  first: { x: number; y: number } | null;
}

export interface Clip {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Decodes two PNG screenshots (base64) in the page and compares them within the clip (the whole
 * picture without one), leaving out a 16 px strip at its right where the fields' scroll bars
 * come and go (overlay bars fade out on their own). Self-contained, without inner named
 * functions, so that the drivers can send its source as it stands.
 */
export function comparePngsInPage(
  [a, b, clip]: readonly [string, string, Clip | null],
  done?: (result: PixelDiff) => void,
): Promise<PixelDiff> {
  const load = (data: string) =>
    new Promise<ImageData>((resolve, reject) => {
      const img = new Image();
      img.onload = () => {
        const box = clip ?? { x: 0, y: 0, width: img.naturalWidth, height: img.naturalHeight };
        const canvas = document.createElement("canvas");
        canvas.width = Math.max(1, Math.round(box.width) - 16); // the scroll-bar strip
        canvas.height = Math.round(box.height);
        const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
        ctx.drawImage(img, -Math.round(box.x), -Math.round(box.y));
        resolve(ctx.getImageData(0, 0, canvas.width, canvas.height));
      };
      img.onerror = () => reject(new Error("screenshot did not decode"));
      img.src = `data:image/png;base64,${data}`;
    });
  const result = Promise.all([load(a), load(b)]).then(([x, y]) => {
    if (x.width !== y.width || x.height !== y.height) {
      return { width: x.width, height: x.height, differing: Number.POSITIVE_INFINITY, first: { x: 0, y: 0 } };
    }
    // Compared as 3 × 3 averages of brightness: glyph runs split at a painted piece round their
    // sub-pixel positions on their own, which shades edges a little differently but moves
    // nothing; a glyph a whole pixel or more out of place changes an average by far more.
    const w = x.width;
    const h = x.height;
    const average = (data: Uint8ClampedArray) => {
      const out = new Float32Array(w * h);
      for (let row = 0; row < h; row++) {
        for (let col = 0; col < w; col++) {
          let sum = 0;
          let n = 0;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              const r = row + dy;
              const c = col + dx;
              if (r < 0 || r >= h || c < 0 || c >= w) continue;
              const k = (r * w + c) * 4;
              sum += (data[k]! + data[k + 1]! + data[k + 2]!) / 3;
              n++;
            }
          }
          out[row * w + col] = sum / n;
        }
      }
      return out;
    };
    const ax = average(x.data);
    const ay = average(y.data);
    let differing = 0;
    let first: { x: number; y: number } | null = null;
    for (let i = 0; i < ax.length; i++) {
      if (Math.abs(ax[i]! - ay[i]!) > 48) {
        differing++;
        if (first === null) first = { x: i % w, y: Math.floor(i / w) };
      }
    }
    return { width: x.width, height: x.height, differing, first };
  });
  if (done) result.then(done, () => done({ width: 0, height: 0, differing: Number.NaN, first: null }));
  return result;
}

/** What a register check needs from a driver. */
export interface RegisterDriver {
  /** replaces the test's own style element's text */
  setStyle(css: string): Promise<void>;
  /** a PNG (base64) holding the element's box */
  shoot(selector: string): Promise<string>;
  /** compares two shots of the element's box */
  compare(a: string, b: string, selector: string): Promise<PixelDiff>;
}

/** Photographs the field's glyphs and the layer's glyphs in the same box and compares them. */
export async function registerDiff(driver: RegisterDriver, pair: LayerPair, name: string): Promise<PixelDiff> {
  await driver.setStyle(paintOnly(pair, "field"));
  const field = await driver.shoot(pair.box);
  await driver.setStyle(paintOnly(pair, "layer"));
  const layer = await driver.shoot(pair.box);
  await driver.setStyle("");
  const diff = await driver.compare(field, layer, pair.box);
  if (diff.differing !== 0) {
    // Both pictures, to see what moved.
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, `${name}-field.png`), Buffer.from(field, "base64"));
    fs.writeFileSync(path.join(ARTIFACTS, `${name}-layer.png`), Buffer.from(layer, "base64"));
  }
  return diff;
}

/** In the page: scrolls the field to its end; the field's own scroll event moves the layer. */
export function scrollFieldToEnd(fieldSelector: string): number {
  const field = document.querySelector(fieldSelector) as HTMLTextAreaElement | null;
  if (field === null) return 0;
  field.scrollTop = field.scrollHeight;
  return field.scrollTop;
}

/** In the page: whether the layer stands at the field's scroll offsets. */
export function layerFollowsField([fieldSelector, layerSelector]: readonly [string, string]): boolean {
  const field = document.querySelector(fieldSelector);
  const layer = document.querySelector(layerSelector);
  return field !== null && layer !== null && field.scrollTop === layer.scrollTop && field.scrollLeft === layer.scrollLeft;
}
