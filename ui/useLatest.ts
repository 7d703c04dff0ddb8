// The latest value of a render, for callbacks that run later (animation frames, native
// listeners, memoised children's handlers). Kept up to date after each commit, never during
// a render, so a render that is thrown away leaves no trace.
import { useLayoutEffect, useRef, type RefObject } from "react";

export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
