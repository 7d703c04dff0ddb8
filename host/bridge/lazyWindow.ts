// The window module, imported only when first needed (desktop mode only).
let windowModule: Promise<typeof import("./window")> | undefined;

function load(): Promise<typeof import("./window")> {
  windowModule ??= import("./window");
  return windowModule;
}

export async function onCloseRequested(handler: () => void): Promise<() => void> {
  return (await load()).onCloseRequested(handler);
}

export async function destroy(): Promise<void> {
  return (await load()).destroy();
}
