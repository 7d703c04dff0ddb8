// One search result: where it is, how many hits it holds, and a line or two around the first hits.
import { memo, useMemo } from "react";
import { contextLines, findHits, unitRange, type SearchUnit } from "../model/index";
import { hitCountText, resultLabel } from "./searchText";

export interface SearchResultItemProps {
  unit: SearchUnit;
  terms: readonly string[];
  id: string;
  index: number;
  active: boolean;
  onOpen: (index: number) => void;
}

export const SearchResultItem = memo(function SearchResultItem({ unit, terms, id, index, active, onOpen }: SearchResultItemProps) {
  const { hits, lines } = useMemo(() => {
    const { from, to } = unitRange(unit);
    const found = findHits(unit.text, from, to, terms);
    return { hits: found.length, lines: contextLines(unit.text, from, to, found) };
  }, [unit, terms]);

  return (
    <li id={id} role="option" aria-selected={active} className={active ? "search-result on" : "search-result"} onClick={() => onOpen(index)}>
      <p className="search-result-head">
        <span className="search-result-where">{resultLabel(unit)}</span>
        <span className="search-result-count">{hitCountText(hits)}</span>
      </p>
      {lines.map((line, i) => (
        <p key={i} className="search-result-line">
          {line.before && "…"}
          {line.pieces.map((piece, k) =>
            piece.hit ? (
              <mark key={k} className="search-hit">
                {piece.text}
              </mark>
            ) : (
              piece.text
            ),
          )}
          {line.after && "…"}
        </p>
      ))}
    </li>
  );
});
