// One app per machine: a second launch brings the running window forward through the session bus,
// and where there is no bus it refuses to become a second writer of the same folder.
import { spawnSync } from "node:child_process";
import { afterEach, describe, expect, it } from "vitest";
import { APP_BINARY, hostCall, launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";

function windowsNamedTarnvale(env: NodeJS.ProcessEnv): number {
  const found = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Tarnvale$"], { env, encoding: "utf8", timeout: 20_000 });
  return found.stdout.split("\n").filter((line) => line.trim() !== "").length;
}

describe("single instance", () => {
  let app: DesktopApp | undefined;

  afterEach(async () => {
    await app?.quit();
    app = undefined;
  });

  it("hands a second launch on the same session bus over to the running app, which stays", async () => {
    app = await launchDesktop(makeSandbox(undefined, { sessionBus: true }));
    const env = app.sandbox.env;
    expect(windowsNamedTarnvale(env)).toBe(1);

    const second = spawnSync(APP_BINARY, [], { env, encoding: "utf8", timeout: 30_000 });
    expect(second.status).toBe(0);
    expect(second.stderr).toBe("");
    expect(windowsNamedTarnvale(env)).toBe(1);
    expect(await hostCall(app.browser, "default_data_dir")).toHaveProperty("value");
  });

  it("without a session bus, refuses to run beside the running app", async () => {
    app = await launchDesktop();
    const second = spawnSync(APP_BINARY, [], { env: app.sandbox.env, encoding: "utf8", timeout: 30_000 });
    expect(second.status).toBe(1);
    expect(second.stderr).toBe("Tarnvale is already running.\n");
    expect(windowsNamedTarnvale(app.sandbox.env)).toBe(1);
    expect(await hostCall(app.browser, "default_data_dir")).toHaveProperty("value");
  });
});
