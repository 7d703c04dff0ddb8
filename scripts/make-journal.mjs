#!/usr/bin/env node
// A large journal folder for benchmarks and load tests, in the layout the app reads and writes:
// journals/<day>.md, notebooks/<slug>.md and the sidecar tarnvale.json. Every clip in it is
// already filed (one record and one notebook entry each, in filing order), so opening the
// folder in the app files nothing and writes nothing. The same arguments give the same bytes.
//
//   node scripts/make-journal.mjs --out DIR [--years 10] [--end 2026-12-14] [--seed 1]
//                                 [--keywords 24] [--words 260]
//
// --words is the average number of words of prose in a written day. DIR must be missing or empty.
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

const USAGE =
  "usage: node scripts/make-journal.mjs --out DIR [--years N] [--end YYYY-MM-DD] [--seed N] [--keywords N] [--words N]";

function fail(message) {
  console.error(`make-journal: ${message}\n${USAGE}`);
  process.exit(2);
}

function options() {
  let values;
  try {
    ({ values } = parseArgs({
      options: {
        out: { type: "string" },
        years: { type: "string", default: "10" },
        end: { type: "string", default: "2026-12-14" },
        seed: { type: "string", default: "1" },
        keywords: { type: "string", default: "24" },
        words: { type: "string", default: "260" },
      },
      strict: true,
      allowPositionals: false,
    }));
  } catch (error) {
    fail(error.message);
  }
  if (!values.out) fail("--out is required");
  const whole = (name, min, max) => {
    const text = values[name];
    const n = Number(text);
    if (!/^-?\d+$/.test(text) || n < min || n > max) fail(`--${name} must be a whole number from ${min} to ${max}, not "${text}"`);
    return n;
  };
  const end = parseDay(values.end);
  if (end === undefined) fail(`--end must be a date YYYY-MM-DD, not "${values.end}"`);
  return {
    out: values.out,
    years: whole("years", 1, 100),
    end,
    seed: whole("seed", 0, 2 ** 32 - 1),
    keywords: whole("keywords", 1, 500),
    words: whole("words", 10, 100_000),
  };
}

// ---- days, as UTC midnights so that no time zone or clock change shifts a key -------------

const DAY_MS = 86_400_000;

function parseDay(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return undefined;
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return dayKey(ms) === text ? ms : undefined;
}

function dayKey(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

/** The day after the same date `years` earlier, so the range spans exactly that many years. */
function firstDay(end, years) {
  const d = new Date(end);
  d.setUTCFullYear(d.getUTCFullYear() - years);
  return d.getTime() + DAY_MS;
}

// ---- randomness: mulberry32, seeded through one splitmix step so near seeds differ ----------

function generator(seed) {
  let s = (seed + 0x9e3779b9) >>> 0;
  s = Math.imul(s ^ (s >>> 16), 0x85ebca6b) >>> 0;
  s = Math.imul(s ^ (s >>> 13), 0xc2b2ae35) >>> 0;
  s = (s ^ (s >>> 16)) >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    /** A whole number from min to max, both included. */
    between: (min, max) => min + Math.floor(next() * (max - min + 1)),
    chance: (p) => next() < p,
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

// ---- text ----------------------------------------------------------------------------------

/** Phrases separated by spaces, their words joined by hyphens. */
function phrases(text) {
  return text.split(" ").map((phrase) => phrase.replaceAll("-", " "));
}

// Everyday words, a few of them accented, so that the text exercises more than ASCII.
const OPENERS = phrases(
  "today this-morning tonight after-lunch at-dawn later on-the-train before-bed at-the-café " +
  "on-the-way-home by-the-window in-the-garden"
);
const SUBJECTS = phrases(
  "I we my-sister the-neighbours Grandmother the-cat Tomás the-baker our-landlord Zoë everyone " +
  "the-children my-colleague Renée the-postman nobody"
);
const VERBS = phrases(
  "walked-to watched thought-about wrote-about fixed argued-over remembered planned cooked " +
  "painted read-about forgot bought sketched listened-to cleaned talked-about missed found"
);
const OBJECTS = phrases(
  "the-river the-old-bridge a-letter the-kitchen-window the-market bread the-draft chapter-three " +
  "the-piano the-bicycle the-harbour a-crème-brûlée the-garden-wall the-jalapeño-plants the-attic " +
  "a-long-résumé the-smörgåsbord the-façade-of-the-station the-rain the-first-frost the-lake " +
  "the-budget a-naïve-idea the-map-of-Zürich the-forest-path an-old-photograph the-tea-kettle"
);
const TAILS = phrases(
  "for-an-hour again slowly with-some-care before-the-rain without-much-luck all-afternoon " +
  "until-it-got-dark as-usual for-once in-silence with-real-pleasure"
);
const ASIDES = [
  "It was colder than yesterday",
  "The light was strange all day",
  "Nothing much happened otherwise",
  "I should write more about this",
  "Maybe that was the point",
  "The kettle boiled twice before I noticed",
  "Über-tired, but content",
  "The café on the corner was closed again",
  "Still no answer from the council",
  "Déjà vu, almost",
];

function capitalized(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function sentence(r) {
  if (r.chance(0.15)) return `${r.pick(ASIDES)}${r.pick([".", ".", "!", "…"])}`;
  const parts = [];
  if (r.chance(0.4)) parts.push(`${r.pick(OPENERS)},`);
  parts.push(r.pick(SUBJECTS), r.pick(VERBS), r.pick(OBJECTS));
  if (r.chance(0.5)) parts.push(r.pick(TAILS));
  if (r.chance(0.2)) parts.push("and", r.pick(VERBS), r.pick(OBJECTS));
  return capitalized(parts.join(" ")) + r.pick([".", ".", ".", ".", "?", "!"]);
}

function wordCount(text) {
  return text.split(" ").length;
}

/** Sentences until at least `words` words. */
function prose(r, words) {
  const sentences = [];
  let count = 0;
  while (count < words) {
    const s = sentence(r);
    sentences.push(s);
    count += wordCount(s);
  }
  return sentences.join(" ");
}

// ---- keywords ------------------------------------------------------------------------------

const KEYWORD_POOL = (
  "idea todo reading quote gratitude dream health work travel recipe film music garden money " +
  "family question learning writing people meeting-notes someday weekly-review running house " +
  "birds letters books-to-buy project-atlas"
).split(" ");

function keywordList(count) {
  const list = KEYWORD_POOL.slice(0, count);
  for (let n = list.length + 1; list.length < count; n++) list.push(`topic-${n}`);
  return list;
}

// ---- the folder ----------------------------------------------------------------------------

/** One clip: its lines of text (the first after the token, the rest as continuation lines). */
function clipLines(r) {
  const lines = [prose(r, r.between(3, 14))];
  if (r.chance(0.3)) for (let n = r.between(1, 3); n > 0; n--) lines.push(prose(r, r.between(3, 12)));
  return lines;
}

function clipBlock(slug, lines) {
  const indent = " ".repeat(slug.length + 2);
  return [`/${slug} ${lines[0]}`, ...lines.slice(1).map((line) => indent + line)].join("\n");
}

function logEntry(day, lines) {
  return `${day} \u2014 ${lines[0]}\n${lines.slice(1).map((line) => `\t${line}\n`).join("")}\n`;
}

function prepareOut(out) {
  if (fs.existsSync(out)) {
    if (!fs.statSync(out).isDirectory()) fail(`${out} is not a folder`);
    if (fs.readdirSync(out).length > 0) fail(`${out} is not empty; the journal is written into a new or empty folder only`);
  }
  fs.mkdirSync(path.join(out, "journals"), { recursive: true });
  fs.mkdirSync(path.join(out, "notebooks"), { recursive: true });
}

function main() {
  const opts = options();
  prepareOut(opts.out);
  const r = generator(opts.seed);
  const keywords = keywordList(opts.keywords);
  const notebooks = new Map();
  const filed = [];
  let days = 0;
  let clips = 0;
  let bytes = 0;
  const write = (relPath, text) => {
    fs.writeFileSync(path.join(opts.out, relPath), text, { flag: "wx" });
    bytes += Buffer.byteLength(text);
  };

  for (let ms = firstDay(opts.end, opts.years); ms <= opts.end; ms += DAY_MS) {
    if (r.chance(0.15)) continue;
    const day = dayKey(ms);
    const budget = Math.max(10, Math.round(opts.words * (0.4 + 1.2 * r.next())));
    const clipCount = r.chance(0.3) ? 0 : r.between(1, 3);
    const paragraphs = clipCount + 1 + r.between(0, 2);
    const clipAfter = new Set();
    while (clipAfter.size < clipCount) clipAfter.add(r.between(0, paragraphs - 2));
    const seen = new Set();
    const blocks = [];
    for (let p = 0; p < paragraphs; p++) {
      blocks.push(prose(r, Math.ceil(budget / paragraphs)));
      if (!clipAfter.has(p)) continue;
      const slug = r.pick(keywords);
      const lines = clipLines(r);
      const record = `${day}\n${slug}\n${lines.join("\n")}`;
      // Two equal clips on one day would share a record; the text makes that all but impossible.
      if (seen.has(record)) continue;
      seen.add(record);
      blocks.push(clipBlock(slug, lines));
      filed.push(record);
      notebooks.set(slug, (notebooks.get(slug) ?? "") + logEntry(day, lines));
      clips++;
    }
    // The day ends with prose, so every clip is complete (followed by more text).
    write(path.join("journals", `${day}.md`), `${blocks.join("\n\n")}\n`);
    days++;
  }
  for (const [slug, text] of notebooks) write(path.join("notebooks", `${slug}.md`), text);
  write("tarnvale.json", `${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`);
  console.log(
    `days=${days} notebooks=${notebooks.size} clips=${clips} keywords=${keywords.length} bytes=${bytes} dir=${opts.out}`,
  );
}

main();
