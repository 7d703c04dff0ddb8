// Marks when the page's own code first runs, for the start-up benchmark.
performance.mark("tarnvale:first-script");

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { isDesktop } from "../host/bridge/bridge";
import { onCloseRequested, destroy } from "../host/bridge/lazyWindow";

function Placeholder() {
  return (
    <main className="placeholder">
      <h1>Tarnvale</h1>
      <p data-mode={isDesktop() ? "desktop" : "browser"}>{isDesktop() ? "Desktop" : "Browser"}</p>
    </main>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Placeholder />
    </StrictMode>,
  );
}

if (isDesktop()) {
  // Nothing to save yet: close as soon as asked.
  void onCloseRequested(() => void destroy());
}
