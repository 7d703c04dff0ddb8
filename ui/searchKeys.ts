// Paging through search results: the keys that move the choice, in the results list and in the
// search field alike, and how many results the list renders at a time.

/** Results rendered at first (more than a tall window shows), and added each time the list nears its end. */
export const RESULTS_PAGE = 16;

export type SearchKeyAction = { readonly kind: "move"; readonly to: number } | { readonly kind: "open" };

const PAGE = 10;

/** What a key does with `count` results of which `active` is chosen; null when it does nothing here. */
export function searchKeyAction(key: string, active: number, count: number, inField: boolean): SearchKeyAction | null {
  if (count === 0) return null;
  const last = count - 1;
  const move = (to: number): SearchKeyAction => ({ kind: "move", to: Math.min(last, Math.max(0, to)) });
  switch (key) {
    case "ArrowDown":
      return move(active + 1);
    case "ArrowUp":
      return move(active - 1);
    case "PageDown":
      return move(active + PAGE);
    case "PageUp":
      return move(active - PAGE);
    // In the field these move the caret in the query.
    case "Home":
      return inField ? null : move(0);
    case "End":
      return inField ? null : move(last);
    case "Enter":
      return { kind: "open" };
    default:
      return null;
  }
}
