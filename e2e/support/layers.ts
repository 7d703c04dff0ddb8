// The register check of a text field over its painted layer, for any driver: paint the glyphs
// of only the field, then of only the layer, in one flat colour, photograph the same box both
// times and count the pixels that differ. One glyph out of place shows as hundreds of pixels.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { expect } from "vitest";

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

const UNBROKEN_URL = `https://example.org/journal/2025/03/04/${"an-unbroken-path-segment/".repeat(9)}end?lang=ja&q=%E6%9D%B1%E4%BA%AC`;

/**
 * The content of the multilingual day's clip: every script below and emoji sequences on one line
 * with a URL too long for any line. It starts and ends with left-to-right characters, so its first
 * character is the leftmost of its first line and its last the rightmost of its last.
 */
export const MULTILINGUAL_CLIP =
  "東京で打ち合わせ、مرحبا بالعالم، שלום עולם, नमस्ते दुनिया, สวัสดีชาวโลก 👨‍👩‍👧‍👦 🇯🇵🇮🇳🇹🇭 👍🏽👋🏿 1️⃣#️⃣*️⃣ " +
  `e\u0301 n\u0303 o\u0302\u0323 ${UNBROKEN_URL}`;

const MULTILINGUAL_LINES = [
  "今日は一日中雨だった。窓の外で紫陽花が揺れていて、静かな午後に古い手紙を読み返した。",
  "كتبت اليوم عن الرحلة إلى الجبل، وكان الطريق طويلاً والسماء صافية، وفي المساء شربنا الشاي مع الأصدقاء.",
  "היום הלכתי לשוק וקניתי תפוחים, לחם ושמן זית, ואחר כך ישבתי בבית קפה ליד הים.",
  "आज मैंने पहाड़ों की यात्रा के बारे में लिखा। क्षत्रिय, ज्ञान और श्रीमान जैसे संयुक्ताक्षर भी।",
  "วันนี้ฝนตกทั้งวันฉันจึงอยู่บ้านอ่านหนังสือและดื่มชาร้อนๆกับแมวที่นอนหลับอยู่ข้างหน้าต่าง",
  "Σήμερα έγραψα για το ταξίδι στο βουνό· ο δρόμος ήταν μακρύς και ο ουρανός καθαρός.",
  "Family 👨‍👩‍👧‍👦 👩‍👩‍👦, flags 🇯🇵 🇪🇬 🇮🇱 🇮🇳 🇹🇭 🏳️‍🌈, skin tones 👍🏻👍🏼👍🏽👍🏾👍🏿, keycaps 1️⃣ 2️⃣ #️⃣ *️⃣.",
  "Combining marks: e\u0301 a\u0308 n\u0303 o\u0302\u0323 Z\u0351\u036b\u0343\u036a\u0302\u033d\u0319 and Tie\u0302\u0301ng Vie\u0323\u0302t.",
  "Right to left inside left to right: الساعة 10:30 في القاهرة and שעה 11:45 בירושלים, then English again.",
];

/** A day in Japanese, Arabic, Hebrew, Devanagari, Thai, Greek, emoji sequences and combining marks, long enough to scroll. */
export const MULTILINGUAL_TEXT = [
  MULTILINGUAL_LINES[0],
  `/idea ${MULTILINGUAL_CLIP}`,
  ...MULTILINGUAL_LINES.slice(1),
  "",
  ...MULTILINGUAL_LINES,
  "",
].join("\n");

/**
 * The fontconfig patterns, one a script of the multilingual day (and colour emoji), that no
 * installed face matches: without such faces the check would compare empty boxes.
 */
export function scriptsWithoutFaces(): string[] {
  const patterns = [":lang=ja", ":lang=ar", ":lang=he", ":lang=hi", ":lang=th", ":lang=el", ":charset=1f468:color=True"];
  return patterns.filter((pattern) => execFileSync("fc-list", [pattern, "family"], { encoding: "utf8" }).trim() === "");
}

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

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * Decodes a PNG screenshot (base64) in the page and finds the box of its marked pixels (red, as
 * `selectionOnly` paints them) within the clip, in the clip's pixels; null when none are marked.
 * Self-contained, like `comparePngsInPage`.
 */
export function markedBoxInPage([png, clip]: readonly [string, Clip | null], done?: (result: Box | null) => void): Promise<Box | null> {
  const result = new Promise<Box | null>((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const area = clip ?? { x: 0, y: 0, width: img.naturalWidth, height: img.naturalHeight };
      const canvas = document.createElement("canvas");
      canvas.width = Math.max(1, Math.round(area.width));
      canvas.height = Math.max(1, Math.round(area.height));
      const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
      ctx.drawImage(img, -Math.round(area.x), -Math.round(area.y));
      const { data, width, height } = ctx.getImageData(0, 0, canvas.width, canvas.height);
      let box: Box | null = null;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const k = (y * width + x) * 4;
          // Red over white, also where an engine pales the selection colour.
          if (data[k]! - data[k + 1]! < 80 || data[k]! - data[k + 2]! < 80) continue;
          box = box === null
            ? { left: x, top: y, right: x + 1, bottom: y + 1 }
            : { left: Math.min(box.left, x), top: Math.min(box.top, y), right: Math.max(box.right, x + 1), bottom: Math.max(box.bottom, y + 1) };
        }
      }
      resolve(box);
    };
    img.onerror = () => reject(new Error("screenshot did not decode"));
    img.src = `data:image/png;base64,${png}`;
  });
  if (done) result.then(done, () => done(null));
  return result;
}

/** The style that paints nothing of the box but the field's selection, in red on white. */
export function selectionOnly(pair: LayerPair): string {
  return `${pair.layer}{visibility:hidden!important}
${pair.box},${pair.field}{background:#fff!important}
${pair.field}{color:#0000!important;-webkit-text-fill-color:#0000!important;caret-color:transparent!important}
${pair.field}::selection{background:#f00!important;color:#0000!important;-webkit-text-fill-color:#0000!important}
.clip-tip,.slash-menu{display:none!important}`;
}

/** In the page: the field focused, scrolled to its top, with the characters [start, end) selected. */
export function selectInField([selector, start, end]: readonly [string, number, number]): void {
  const field = document.querySelector(selector) as HTMLTextAreaElement;
  field.focus();
  field.setSelectionRange(start, end);
  field.scrollTo(0, 0);
}

/** In the page: the text and boxes (device pixels, relative to the box) of the layer's clip pieces, and both heights. */
export function layerClipPieces([pair]: readonly [LayerPair]): { text: string; boxes: Box[]; fieldHeight: number; layerHeight: number } {
  const origin = document.querySelector(pair.box)!.getBoundingClientRect();
  const pieces = [...document.querySelectorAll(`${pair.block} .clip`)];
  const scale = devicePixelRatio;
  const boxes = pieces.flatMap((piece) =>
    [...piece.getClientRects()]
      .filter((r) => r.width > 0)
      .map((r) => ({
        left: (r.left - origin.left) * scale,
        top: (r.top - origin.top) * scale,
        right: (r.right - origin.left) * scale,
        bottom: (r.bottom - origin.top) * scale,
      })),
  );
  return {
    text: pieces.map((piece) => piece.textContent).join(""),
    boxes,
    fieldHeight: document.querySelector(pair.field)!.scrollHeight,
    layerHeight: document.querySelector(pair.layer)!.scrollHeight,
  };
}

/** What a register check needs from a driver. */
export interface RegisterDriver {
  /** replaces the test's own style element's text */
  setStyle(css: string): Promise<void>;
  /** a PNG (base64) holding the element's box */
  shoot(selector: string): Promise<string>;
  /** compares two shots of the element's box */
  compare(a: string, b: string, selector: string): Promise<PixelDiff>;
  /** the marked pixels' box in a shot, relative to the element's box */
  markedBox(shot: string, selector: string): Promise<Box | null>;
  /** runs a self-contained function in the page */
  evaluate<A, R>(fn: (arg: A) => R, arg: A): Promise<R>;
}

export interface ClipRegister {
  /** the layer's clip pieces' text */
  text: string;
  fieldHeight: number;
  layerHeight: number;
  /** the field's selection box of the clip's first character, and the layer's clip box on that line */
  first: { field: Box | null; layer: Box | undefined };
  /** the same for the clip's last character */
  last: { field: Box | null; layer: Box | undefined };
}

/**
 * Where the field puts the clip's first and last characters (each selected alone, its selection
 * box being the span between the caret before and after it), against the layer's clip pieces
 * on the same lines: the leftmost on the first line, the rightmost on the last.
 */
export async function clipRegister(driver: RegisterDriver, pair: LayerPair, start: number, end: number): Promise<ClipRegister> {
  const selected = async (from: number) => {
    await driver.evaluate(selectInField, [pair.field, from, from + 1] as const);
    await driver.setStyle(selectionOnly(pair));
    return driver.markedBox(await driver.shoot(pair.box), pair.box);
  };
  const firstField = await selected(start);
  const lastField = await selected(end - 1);
  await driver.setStyle("");
  await driver.evaluate((field: string) => (document.querySelector(field) as HTMLElement).blur(), pair.field);
  const pieces = await driver.evaluate(layerClipPieces, [pair] as const);
  const middle = (b: Box) => (b.top + b.bottom) / 2;
  const onLineOf = (line: Box | null) => pieces.boxes.filter((b) => line !== null && middle(b) > line.top && middle(b) < line.bottom);
  const firstLine = onLineOf(firstField).sort((a, b) => a.left - b.left);
  const lastLine = onLineOf(lastField).sort((a, b) => b.right - a.right);
  return {
    text: pieces.text,
    fieldHeight: pieces.fieldHeight,
    layerHeight: pieces.layerHeight,
    first: { field: firstField, layer: firstLine[0] },
    last: { field: lastField, layer: lastLine[0] },
  };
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

/**
 * The multilingual day's clip in the field and in the layer: the pieces hold exactly the clip's
 * characters, field and layer are of one height, and the highlight starts where the field puts
 * the clip's first character and ends where it puts the last (within a pixel's rounding).
 */
export async function expectClipInRegister(driver: RegisterDriver, pair: LayerPair): Promise<void> {
  expect(scriptsWithoutFaces(), "scripts without a face (scripts/install-deps.sh installs the Noto fonts)").toEqual([]);
  const start = MULTILINGUAL_TEXT.indexOf(MULTILINGUAL_CLIP);
  const found = await clipRegister(driver, pair, start, start + MULTILINGUAL_CLIP.length);
  expect(found.text).toBe(MULTILINGUAL_CLIP);
  expect(found.layerHeight).toBe(found.fieldHeight);
  const { first, last } = found;
  expect(first.field, "the field's selection of the first character").not.toBeNull();
  expect(last.field, "the field's selection of the last character").not.toBeNull();
  expect(first.layer, "a clip piece on the first character's line").toBeDefined();
  expect(last.layer, "a clip piece on the last character's line").toBeDefined();
  // The last character lies lines below the first: the URL alone is longer than a line.
  expect(last.field!.top).toBeGreaterThan(first.field!.bottom);
  expect(Math.abs(first.layer!.left - first.field!.left), `starts at ${first.layer!.left}, field ${first.field!.left}`).toBeLessThanOrEqual(1.5);
  expect(Math.abs(last.layer!.right - last.field!.right), `ends at ${last.layer!.right}, field ${last.field!.right}`).toBeLessThanOrEqual(1.5);
}
