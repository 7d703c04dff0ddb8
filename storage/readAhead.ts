// Start-up's reads (the settings, the default folder where none is remembered, the journal folder)
// asked for before start-up asks: in the desktop host they were fetched before the page's own
// scripts were parsed; otherwise they are asked for as soon as the page's storage module runs,
// while the views' modules are still being evaluated. Start-up then makes the same calls in the
// same order and takes the answers already on their way: each is handed out once, to the first
// call that asks for the same thing.
import type { Settings, Tree } from "../host/bridge/bridge";
import type { Answer, StartupAnswer } from "../host/bridge/hostObject";

export interface ReadingHost {
  loadSettings(): Promise<Settings>;
  defaultDataDir(): Promise<string>;
  readTree(root: string): Promise<Tree>;
  /** The reads fetched ahead by the host, once; null where there are none. */
  startupReads?(): Promise<StartupAnswer<Settings, Tree> | null> | null;
}

/** Failures are start-up's to report when it asks; until then they are nobody's. */
function quiet<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => undefined);
  return promise;
}

/** What the first frame of a large journal shows, read before the rest: see `StartupAnswer.preview`. */
export interface TreePreview {
  tree: Tree;
  /** Every day file's path in the folder. */
  days: readonly string[];
}

interface Reads {
  settings: Promise<Settings>;
  /** The default folder, or null when a folder was remembered. */
  fallback: Promise<string | null>;
  tree: Promise<{ root: string; tree: Promise<Tree> }>;
  preview: { root: string; preview: TreePreview } | null;
}

const remembered = (s: Settings) => typeof s.dataDir === "string";

function settle<T>(answer: Answer<T>): Promise<T> {
  return answer.ok ? Promise.resolve(answer.value) : Promise.reject(answer.error);
}

function askSeparately(host: ReadingHost): Reads {
  const settings = quiet(host.loadSettings());
  const fallback = quiet(settings.then((s) => (remembered(s) ? null : host.defaultDataDir())));
  const tree = quiet(
    Promise.all([settings, fallback]).then(([s, folder]) => {
      const root = remembered(s) ? (s.dataDir as string) : (folder as string);
      return { root, tree: quiet(host.readTree(root)) };
    }),
  );
  return { settings, fallback, tree, preview: null };
}

function fetchedReads(answer: StartupAnswer<Settings, Tree>): Reads {
  const { root, tree, preview } = answer;
  // A preview is no tree of the folder: the whole tree is asked for when start-up reads it.
  const whole = preview === undefined ? tree : null;
  return {
    settings: quiet(settle(answer.settings)),
    fallback: quiet(answer.defaultDataDir === null ? Promise.resolve(null) : settle(answer.defaultDataDir)),
    tree: quiet(
      root === null || whole === null
        ? Promise.reject(new Error("no folder was read ahead"))
        : Promise.resolve({ root, tree: quiet(settle(whole)) }),
    ),
    preview: root !== null && tree?.ok === true && preview !== undefined ? { root, preview: { tree: tree.value, days: preview } } : null,
  };
}

export function readAhead<H extends ReadingHost>(host: H): H & { startupPreview(root: string): Promise<TreePreview | null> } {
  const fetched = host.startupReads?.() ?? null;
  // Where the host's answer did not arrive, the same reads are asked for one by one.
  const reads: Promise<Reads> =
    fetched === null
      ? Promise.resolve(askSeparately(host))
      : fetched.then((answer) => (answer === null ? askSeparately(host) : fetchedReads(answer)), () => askSeparately(host));
  let settings: Promise<Settings> | null = quiet(reads.then((r) => r.settings));
  let fallback: Promise<string | null> | null = quiet(reads.then((r) => r.fallback));
  let tree: Promise<{ root: string; tree: Promise<Tree> }> | null = quiet(reads.then((r) => r.tree));
  let preview: Promise<Reads["preview"]> | null = reads.then((r) => r.preview);
  return {
    ...host,
    /** The host's preview of `root`, once; null where it sent none. */
    startupPreview: (root: string) => {
      const ahead = preview;
      preview = null;
      return ahead === null ? Promise.resolve(null) : ahead.then((read) => (read?.root === root ? read.preview : null));
    },
    loadSettings: () => {
      const ahead = settings ?? host.loadSettings();
      settings = null;
      return ahead;
    },
    defaultDataDir: () => {
      const ahead = fallback;
      fallback = null;
      // Not asked ahead when a folder was remembered.
      return ahead === null ? host.defaultDataDir() : ahead.then((folder) => folder ?? host.defaultDataDir());
    },
    readTree: (root: string) => {
      const ahead = tree;
      tree = null;
      if (ahead === null) return host.readTree(root);
      return ahead.then(
        (read) => (read.root === root ? read.tree : host.readTree(root)),
        () => host.readTree(root),
      );
    },
  };
}
