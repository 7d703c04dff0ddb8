// Pixel measurement of text in the page's own faces. Each reading renders into one hidden
// element off-screen, reads layout once and removes the element again.

export interface CaretBox {
  readonly top: number;
  readonly left: number;
  readonly height: number;
}

const ZERO_WIDTH_SPACE = "\u200b";

/** A hidden, clipped element off-screen, already in the document. */
function scratch(): HTMLDivElement {
  const box = document.createElement("div");
  box.setAttribute("aria-hidden", "true");
  box.style.position = "absolute";
  box.style.top = "0";
  box.style.left = "-9999px";
  box.style.overflow = "hidden";
  box.style.visibility = "hidden";
  document.body.appendChild(box);
  return box;
}

// Copied for width readings. Tab size is among them so that a tab in a clip's prefix is as
// wide as the field shows it.
const TEXT_PROPERTIES = [
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "letter-spacing",
  "word-spacing",
  "font-kerning",
  "font-feature-settings",
  "font-variant-ligatures",
  "tab-size",
];

/** The rendered width of the text in the element's face, in whole pixels. */
export function measureTextWidth(text: string, element: Element): number {
  const style = getComputedStyle(element);
  const box = scratch();
  try {
    box.style.font = style.font;
    for (const name of TEXT_PROPERTIES) box.style.setProperty(name, style.getPropertyValue(name));
    box.style.width = "auto";
    box.style.height = "auto";
    box.style.whiteSpace = "pre";
    const span = document.createElement("span");
    span.textContent = text === "" ? ZERO_WIDTH_SPACE : text;
    box.appendChild(span);
    return Math.round(span.getBoundingClientRect().width);
  } finally {
    box.remove();
  }
}

/** Cap on the doubling search: a prefix never needs more spaces than this. */
const MAX_SPACES = 256;

/** As many spaces as fit within the text's rendered width (at least one). */
export function fitSpaces(text: string, element: Element): string {
  if (text === "") return " ";
  const target = measureTextWidth(text, element);
  if (!(target > 0) || !(measureTextWidth(" ", element) > 0)) return " ";
  const fits = (count: number) => measureTextWidth(" ".repeat(count), element) <= target;
  let low = 1;
  let high = Math.max(4, 4 * text.length);
  while (high < MAX_SPACES && measureTextWidth(" ".repeat(high), element) < target) high *= 2;
  while (low < high) {
    const mid = Math.ceil((low + high + 1) / 2);
    if (fits(mid)) low = mid;
    else high = mid - 1;
  }
  return " ".repeat(Math.max(1, low));
}

// Everything that decides where a text area puts its glyphs, in the order they are copied.
const FIELD_PROPERTIES = [
  "box-sizing",
  "width",
  "border-top-width",
  "border-right-width",
  "border-bottom-width",
  "border-left-width",
  "padding-top",
  "padding-right",
  "padding-bottom",
  "padding-left",
  "font-style",
  "font-variant",
  "font-weight",
  "font-stretch",
  "font-size",
  "line-height",
  "font-family",
  "text-align",
  "text-transform",
  "text-indent",
  "text-decoration",
  "letter-spacing",
  "word-spacing",
  "tab-size",
  "white-space",
  "overflow-wrap",
  "word-wrap",
  "font-kerning",
  "font-feature-settings",
  "font-variant-ligatures",
];

/** Where the character at `position` stands on screen, in viewport pixels. */
export function measureCaret(field: HTMLTextAreaElement, position: number): CaretBox {
  const style = getComputedStyle(field);
  const box = scratch();
  try {
    for (const name of FIELD_PROPERTIES) box.style.setProperty(name, style.getPropertyValue(name));
    box.style.height = "auto";
    box.style.width = `${field.clientWidth}px`;
    box.style.whiteSpace = "pre-wrap";
    box.style.overflowWrap = "break-word";
    box.style.wordBreak = "break-word";
    const text = field.value;
    box.textContent = text.slice(0, position);
    const mark = document.createElement("span");
    mark.textContent = position < text.length ? text.charAt(position) : ZERO_WIDTH_SPACE;
    box.appendChild(mark);
    const frame = field.getBoundingClientRect();
    const lineHeight = parseFloat(style.lineHeight);
    return {
      top: frame.top + mark.offsetTop - field.scrollTop,
      left: frame.left + mark.offsetLeft - field.scrollLeft,
      height: mark.offsetHeight || (Number.isFinite(lineHeight) ? lineHeight : 0) || 24,
    };
  } finally {
    box.remove();
  }
}
