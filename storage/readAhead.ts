// Start-up's reads (the settings, the default folder where none is remembered, the journal folder)
// asked for as soon as the page's storage module runs, while the views' modules are still being
// evaluated. Start-up then makes the same calls in the same order and takes the answers already on
// their way: each is handed out once, to the first call that asks for the same thing.
import type { Settings, Tree } from "../host/bridge/bridge";

export interface ReadingHost {
  loadSettings(): Promise<Settings>;
  defaultDataDir(): Promise<string>;
  readTree(root: string): Promise<Tree>;
}

/** Failures are start-up's to report when it asks; until then they are nobody's. */
function quiet<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => undefined);
  return promise;
}

export function readAhead<H extends ReadingHost>(host: H): H {
  let settings: Promise<Settings> | null = quiet(host.loadSettings());
  const remembered = (s: Settings) => typeof s.dataDir === "string";
  let fallback: Promise<string | null> | null = quiet(settings.then((s) => (remembered(s) ? null : host.defaultDataDir())));
  let tree: Promise<{ root: string; tree: Promise<Tree> }> | null = quiet(
    Promise.all([settings, fallback]).then(([s, folder]) => {
      const root = remembered(s) ? (s.dataDir as string) : (folder as string);
      return { root, tree: quiet(host.readTree(root)) };
    }),
  );
  return {
    ...host,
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
