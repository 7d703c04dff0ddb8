// Injected into the top frame of every page before its own scripts: the page's only door to the
// host. It takes the web view module's functions for itself; the page's own scripts see only the
// object it defines (window.__tarnvaleHost, typed in hostObject.ts). The build embeds this file in
// the executable as a raw string (CMakeLists.txt), which refuses a file holding that string's
// closing delimiter: a closing parenthesis, the letters JS and a double quote.
// @ts-check
(() => {
  /** The module's functions, put on the window before any script runs. */
  const own = /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (window));
  const doors = { command: own.__tarnvaleCommand, read: own.__tarnvaleRead, window: own.__tarnvaleWindow };
  delete own.__tarnvaleCommand;
  delete own.__tarnvaleRead;
  delete own.__tarnvaleWindow;
  /** @param {string} text */
  const wellFormedText = (text) => /** @type {string & { toWellFormed(): string }} */ (text).toWellFormed();
  // Resolves with the host's answer; rejects when none came (the module missing, or the page not the app's).
  /** @type {(door: unknown, ...args: unknown[]) => Promise<any>} */
  const ask = (door, ...args) =>
    new Promise((resolve, reject) =>
      typeof door === "function" ? door(...args, (/** @type {unknown} */ answer) => (answer === null || answer === undefined ? reject() : resolve(answer))) : reject(),
    );
  const listeners = new Set();
  const folderListeners = new Set();
  // The engine's JSON writer recurses, and gives up on a value nested some thousands deep: such a
  // value is written with a stack of its own instead, so that the host refuses it in plain words.
  /** @param {unknown} value */
  const deepJson = (value) => {
    /** @type {string[]} */
    const out = [];
    /** @type {Array<string | [any, string]>} */
    const todo = [[value, ""]];
    while (todo.length > 0) {
      const next = /** @type {string | [any, string]} */ (todo.pop());
      if (typeof next === "string") {
        out.push(next);
        continue;
      }
      let [v, key] = next;
      if (v !== null && typeof v === "object" && typeof v.toJSON === "function") v = v.toJSON(key);
      if (v === null || typeof v !== "object") {
        out.push(typeof v === "string" ? JSON.stringify(wellFormedText(v)) : (JSON.stringify(v) ?? "null"));
        continue;
      }
      const array = Array.isArray(v);
      const keys = array ? [...v.keys()] : Object.keys(v).filter((k) => !["undefined", "function", "symbol"].includes(typeof v[k]));
      out.push(array ? "[" : "{");
      todo.push(array ? "]" : "}");
      for (let i = keys.length - 1; i >= 0; i--) {
        todo.push([v[keys[i]], String(keys[i])]);
        if (!array) todo.push(JSON.stringify(keys[i]) + ":");
        if (i > 0) todo.push(",");
      }
    }
    return out.join("");
  };
  // A lone surrogate (half of a pair) has no UTF-8 form: the host's JSON reader would refuse the
  // whole request, and with it every later save of that text. It is sent as U+FFFD instead.
  /** @param {unknown} value */
  const wellFormed = (value) => {
    try {
      return JSON.stringify(value, (_, v) => (typeof v === "string" ? wellFormedText(v) : v));
    } catch (error) {
      if (error instanceof RangeError) return deepJson(value);
      throw error;
    }
  };
  /** @param {{ ok: boolean, value?: unknown, error?: unknown }} answer */
  const settle = (answer) => {
    if (answer.ok) return answer.value;
    throw answer.error;
  };
  // A whole journal arrives as the bytes of a response: a line of JSON listing each file's path and
  // length in bytes, then the files' UTF-8 one after another, each decoded straight into its text.
  const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });
  /** @param {Uint8Array} bytes */
  const tree = (bytes) => {
    const end = bytes.indexOf(10);
    const head = JSON.parse(utf8.decode(bytes.subarray(0, end)));
    if (!head.ok) throw head.error;
    let at = end + 1;
    const files = head.files.map((/** @type {[string, number]} */ [path, size]) => [path, utf8.decode(bytes.subarray(at, (at += size)))]);
    return { files: Object.fromEntries(files), missing: head.missing, unreadable: head.unreadable };
  };
  // The page's process hands large answers over in one piece (host/page_extension).
  /** @param {string} name @param {string} args */
  const bytesOf = (name, args) => ask(doors.read, name, args);
  /** @param {unknown} args */
  const readTree = (args) =>
    bytesOf("read_tree", wellFormed(args ?? {})).then((buffer) => tree(new Uint8Array(buffer)), () => {
      throw "read_tree: the host did not answer";
    });
  /** @param {() => unknown} run */
  const settled = (run) => {
    try {
      return { ok: true, value: run() };
    } catch (error) {
      return { ok: false, error };
    }
  };
  // Start-up's reads, asked for before any of the page's own scripts is parsed: the settings, the
  // default folder where none is remembered, and the journal folder's files, in one answer. For a
  // large journal the answer names every day ("preview") and holds only what the first frame shows,
  // picked by today's date; read_tree brings the rest.
  const now = new Date();
  const two = (/** @type {number} */ n) => String(n).padStart(2, "0");
  const today = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  /** @type {Promise<unknown> | null} */
  let startup = bytesOf("startup", JSON.stringify({ today }))
    .then((buffer) => {
      const bytes = new Uint8Array(buffer);
      const end = bytes.indexOf(10);
      const head = JSON.parse(utf8.decode(bytes.subarray(0, end)));
      return { ...head, tree: head.root === null ? null : settled(() => tree(bytes.subarray(end + 1))) };
    })
    .catch(() => null);
  const host = Object.freeze({
    /** @param {string} cmd @param {unknown} [args] */
    invoke(cmd, args) {
      if (cmd === "read_tree") return readTree(args);
      return ask(doors.command, wellFormed(args === undefined ? { cmd } : { cmd, args })).then((text) => settle(JSON.parse(text)), () => {
        throw cmd + ": the host did not answer";
      });
    },
    // The start-up answer, handed out once.
    startup() {
      const answer = startup;
      startup = null;
      return answer;
    },
    /** @param {() => void} listener */
    onCloseRequested(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    destroy() {
      return ask(doors.window, "destroy").then(() => undefined, () => undefined);
    },
    closeRequested() {
      if (listeners.size === 0) return host.destroy();
      for (const listener of [...listeners]) {
        try { listener(); } catch (e) { console.error(e); }
      }
    },
    /** @param {(event: unknown) => void} listener */
    onFolderChanged(listener) {
      folderListeners.add(listener);
      return () => folderListeners.delete(listener);
    },
    /** @param {unknown} event */
    folderChanged(event) {
      for (const listener of [...folderListeners]) {
        try { listener(event); } catch (e) { console.error(e); }
      }
    },
  });
  Object.defineProperty(window, "__tarnvaleHost", { value: host });
})();
