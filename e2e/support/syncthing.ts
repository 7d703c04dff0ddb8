// Two Syncthing instances on this machine sharing one folder over loopback only: no discovery,
// no relays, no NAT traversal, no usage or crash reports, no upgrade checks. Each has its own
// home; they are configured through their config.xml before they start, so no default setting
// ever reaches the network, and driven through their REST API while they run.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { freePort } from "./desktop";

export const FOLDER_ID = "journal";

export interface SyncthingNode {
  readonly name: string;
  readonly home: string;
  /** The shared folder as this instance keeps it. */
  readonly folder: string;
  readonly deviceId: string;
  /** GET or POST on the REST API; the answer parsed when it is JSON. */
  rest(method: "GET" | "POST" | "PATCH", route: string, body?: unknown): Promise<unknown>;
  /** Stops exchanging with the other instance (its connection closed) until resume. */
  pause(): Promise<void>;
  resume(): Promise<void>;
}

export interface SyncthingPair {
  readonly a: SyncthingNode;
  readonly b: SyncthingNode;
  /** Waits until each has seen the other connected. */
  connected(ms?: number): Promise<void>;
  /** Waits until both hold everything the other has (folders idle, nothing needed either way). */
  settled(ms?: number): Promise<void>;
  stop(): Promise<void>;
}

export interface PairOptions {
  /** Seconds between full rescans; the filesystem watcher reports most changes sooner. */
  rescanIntervalS?: number;
  /** Seconds the watcher gathers changes before it scans them. */
  watcherDelayS?: number;
}

async function until(check: () => Promise<boolean>, what: string, ms: number): Promise<void> {
  const deadline = Date.now() + ms;
  let last: unknown;
  while (!(await check().catch((e: unknown) => ((last = e), false)))) {
    if (Date.now() > deadline) throw new Error(`Syncthing: timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ""}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function setOption(xml: string, name: string, value: string): string {
  const element = new RegExp(`<${name}(\\s[^>]*)?>[^<]*</${name}>`);
  if (!element.test(xml)) throw new Error(`Syncthing's config.xml has no <${name}>`);
  return xml.replace(element, (_whole, attributes: string | undefined) => `<${name}${attributes ?? ""}>${value}</${name}>`);
}

interface Planned {
  name: string;
  home: string;
  folder: string;
  deviceId: string;
  listenPort: number;
  guiPort: number;
  apiKey: string;
}

function generate(name: string, root: string, folder: string): Omit<Planned, "listenPort" | "guiPort"> {
  const home = path.join(root, `syncthing-${name}`);
  execFileSync("syncthing", ["generate", `--home=${home}`, "--no-default-folder"], { stdio: "pipe" });
  // The generated config names this device first.
  const deviceId = /<device id="([A-Z0-9-]+)"/.exec(fs.readFileSync(path.join(home, "config.xml"), "utf8"))?.[1];
  if (deviceId === undefined) throw new Error("syncthing generate wrote no device ID");
  return { name, home, folder, deviceId, apiKey: crypto.randomBytes(16).toString("hex") };
}

/** The generated config with loopback-only networking and one folder shared with the peer. */
function configure(self: Planned, peer: Planned, options: Required<PairOptions>): void {
  const file = path.join(self.home, "config.xml");
  let xml = fs.readFileSync(file, "utf8");
  const settings: Array<[string, string]> = [
    ["listenAddress", `tcp://127.0.0.1:${self.listenPort}`],
    ["globalAnnounceEnabled", "false"],
    ["localAnnounceEnabled", "false"],
    ["relaysEnabled", "false"],
    ["natEnabled", "false"],
    ["stunKeepaliveStartS", "0"],
    ["stunKeepaliveMinS", "0"],
    ["urAccepted", "-1"],
    ["autoUpgradeIntervalH", "0"],
    ["crashReportingEnabled", "false"],
    ["startBrowser", "false"],
    ["announceLANAddresses", "false"],
    ["setLowPriority", "false"],
    ["minHomeDiskFree", "0"],
    ["reconnectionIntervalS", "1"],
  ];
  for (const [name, value] of settings) xml = setOption(xml, name, value);
  // The folder starts from the generated defaults (a setting left out of the XML would be zero,
  // and zero conflict copies means none are kept), with the two devices and a short rescan.
  const defaults = /<defaults>\s*<folder [^>]*>([\s\S]*?)<\/folder>/.exec(xml)?.[1];
  if (defaults === undefined) throw new Error("Syncthing's config.xml has no folder defaults");
  const inner = defaults.replace(/<device [^>]*>[\s\S]*?<\/device>/g, "").replace(/<minDiskFree[^>]*>[^<]*<\/minDiskFree>/, "");
  const shared = `
    <folder id="${FOLDER_ID}" label="${FOLDER_ID}" path="${self.folder}" type="sendreceive" rescanIntervalS="${options.rescanIntervalS}" fsWatcherEnabled="true" fsWatcherDelayS="${options.watcherDelayS}" ignorePerms="false" autoNormalize="true">
        <device id="${self.deviceId}"></device>
        <device id="${peer.deviceId}"></device>
        <minDiskFree unit="%">0</minDiskFree>${inner}</folder>
    <device id="${peer.deviceId}" name="${peer.name}" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${peer.listenPort}</address>
    </device>
`;
  xml = xml.replace(/(<configuration[^>]*>)/, `$1${shared}`);
  fs.writeFileSync(file, xml);
  // The folder marker tells Syncthing the folder is there (and not an unmounted disk).
  fs.mkdirSync(path.join(self.folder, ".stfolder"), { recursive: true });
}

class Node implements SyncthingNode {
  readonly #plan: Planned;
  readonly #peer: string;
  readonly process: ChildProcess;
  log = "";

  constructor(plan: Planned, peer: string) {
    this.#plan = plan;
    this.#peer = peer;
    this.process = spawn(
      "syncthing",
      ["serve", `--home=${plan.home}`, "--no-browser", "--no-restart", "--no-upgrade", "--no-default-folder", "--skip-port-probing", "--logflags=0",
        `--gui-address=http://127.0.0.1:${plan.guiPort}`, `--gui-apikey=${plan.apiKey}`],
      {
        env: { ...process.env, HOME: plan.home, STNOUPGRADE: "1", STNORESTART: "1", STNODEFAULTFOLDER: "1", all_proxy: "", http_proxy: "", https_proxy: "" },
        stdio: ["ignore", "pipe", "pipe"],
      },
    );
    const keep = (d: unknown) => (this.log = (this.log + String(d)).slice(-20_000));
    this.process.stdout?.on("data", keep);
    this.process.stderr?.on("data", keep);
  }

  get name(): string {
    return this.#plan.name;
  }
  get home(): string {
    return this.#plan.home;
  }
  get folder(): string {
    return this.#plan.folder;
  }
  get deviceId(): string {
    return this.#plan.deviceId;
  }

  async rest(method: "GET" | "POST" | "PATCH", route: string, body?: unknown): Promise<unknown> {
    const response = await fetch(`http://127.0.0.1:${this.#plan.guiPort}${route}`, {
      method,
      headers: { "X-API-Key": this.#plan.apiKey, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10_000),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`Syncthing ${this.name} ${method} ${route}: ${response.status} ${text}`);
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return text;
    }
  }

  async pause(): Promise<void> {
    await this.rest("POST", `/rest/system/pause?device=${this.#peer}`);
  }

  async resume(): Promise<void> {
    await this.rest("POST", `/rest/system/resume?device=${this.#peer}`);
  }

  async up(ms: number): Promise<void> {
    await until(async () => {
      if (this.process.exitCode !== null) throw new Error(`Syncthing ${this.name} exited:\n${this.log}`);
      await this.rest("GET", "/rest/system/ping");
      return true;
    }, `${this.name} to answer`, ms);
  }

  async peerConnected(): Promise<boolean> {
    const answer = (await this.rest("GET", "/rest/system/connections")) as { connections: Record<string, { connected: boolean }> };
    return answer.connections[this.#peer]?.connected === true;
  }

  async inStep(): Promise<boolean> {
    const status = (await this.rest("GET", `/rest/db/status?folder=${FOLDER_ID}`)) as { state: string; needTotalItems: number };
    const completion = (await this.rest("GET", `/rest/db/completion?folder=${FOLDER_ID}&device=${this.#peer}`)) as {
      completion: number;
      needItems: number;
      needDeletes: number;
    };
    return status.state === "idle" && status.needTotalItems === 0 && completion.needItems === 0 && completion.needDeletes === 0;
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const exited = new Promise<void>((resolve) => this.process.once("exit", () => resolve()));
    await this.rest("POST", "/rest/system/shutdown").catch(() => this.process.kill("SIGTERM"));
    const timer = setTimeout(() => this.process.kill("SIGKILL"), 10_000);
    await exited;
    clearTimeout(timer);
  }
}

/** Two instances under `root` (their homes and folders inside it), connected and sharing one folder. */
export async function startSyncthingPair(root: string, folders: { a: string; b: string }, options: PairOptions = {}): Promise<SyncthingPair> {
  const settings = { rescanIntervalS: options.rescanIntervalS ?? 5, watcherDelayS: options.watcherDelayS ?? 1 };
  const [listenA, guiA, listenB, guiB] = [await freePort(), await freePort(), await freePort(), await freePort()];
  const a: Planned = { ...generate("a", root, folders.a), listenPort: listenA, guiPort: guiA };
  const b: Planned = { ...generate("b", root, folders.b), listenPort: listenB, guiPort: guiB };
  configure(a, b, settings);
  configure(b, a, settings);
  const nodes = [new Node(a, b.deviceId), new Node(b, a.deviceId)] as const;
  const stop = async () => {
    await Promise.all(nodes.map((n) => n.stop().catch(() => n.process.kill("SIGKILL"))));
  };
  try {
    await Promise.all(nodes.map((n) => n.up(30_000)));
  } catch (e) {
    await stop();
    throw e;
  }
  return {
    a: nodes[0],
    b: nodes[1],
    async connected(ms = 30_000) {
      await until(async () => (await nodes[0].peerConnected()) && (await nodes[1].peerConnected()), "the two instances to connect", ms);
    },
    async settled(ms = 30_000) {
      // Twice in a row, so a scan that was about to start is not missed.
      let calm = 0;
      await until(
        async () => {
          calm = (await nodes[0].inStep()) && (await nodes[1].inStep()) ? calm + 1 : 0;
          return calm >= 2;
        },
        "both folders to be in step",
        ms,
      );
    },
    stop,
  };
}
