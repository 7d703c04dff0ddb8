// One polite live region for the changes a screen reader user would otherwise miss: a save that
// failed, a notebook locked or opened for editing, a clip filed. Views announce through context;
// nothing announces per keystroke.
import { createContext, useCallback, useContext, useState, type ReactElement } from "react";

export type Announce = (text: string) => void;

const AnnounceContext = createContext<Announce>(() => {});

export const AnnounceProvider = AnnounceContext.Provider;

export function useAnnounce(): Announce {
  return useContext(AnnounceContext);
}

interface Message {
  readonly text: string;
  readonly serial: number;
}

/** The region and the function that speaks through it. */
export function useAnnouncer(): { region: ReactElement; announce: Announce } {
  const [message, setMessage] = useState<Message>({ text: "", serial: 0 });
  const announce = useCallback<Announce>((text) => setMessage((m) => ({ text, serial: m.serial + 1 })), []);
  // A new node for every message, so that the same words said twice are read twice.
  const region = (
    <div className="sr-only" aria-live="polite" aria-atomic="true" data-announcer="">
      {message.text !== "" && <span key={message.serial}>{message.text}</span>}
    </div>
  );
  return { region, announce };
}
