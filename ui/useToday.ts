// Today's key, with a render when the date changes while the page stays open.
import { useEffect, useState } from "react";
import { todayKey } from "../model/index";

/** Until just after the next local midnight, but never longer than a minute (the clock may be set, or the machine sleep). */
export function msUntilDateCheck(now: Date): number {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return Math.max(250, Math.min(60_000, midnight.getTime() - now.getTime() + 50));
}

export function useToday(): string {
  const [, setSeen] = useState(todayKey);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const check = () => {
      // Renders only when the date differs from the one last seen.
      setSeen(todayKey());
      timer = setTimeout(check, msUntilDateCheck(new Date()));
    };
    timer = setTimeout(check, msUntilDateCheck(new Date()));
    return () => clearTimeout(timer);
  }, []);
  return todayKey();
}
