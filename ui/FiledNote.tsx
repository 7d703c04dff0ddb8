// "Filed in …" beside a clip just filed: it fades by itself, never takes the focus, and a click on
// it opens the notebook at the entry. The live region says the same, so it is hidden from readers.
import { useEffect, useState } from "react";

export const filedNoteText = (slug: string) => `Filed in ${slug}`;
/** How long the note shows, in milliseconds; the stylesheet's fade ends with it. */
export const FILED_NOTE_LIFETIME = 4000;

export interface FiledNoteProps {
  /** a new id for each filing, so that a second clip of the same notebook shows its own note */
  id: number;
  slug: string;
  top: number;
  right: number;
  onOpen: () => void;
}

export function FiledNote({ id, slug, top, right, onOpen }: FiledNoteProps) {
  const [gone, setGone] = useState<number | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setGone(id), FILED_NOTE_LIFETIME);
    return () => clearTimeout(timer);
  }, [id]);
  if (gone === id) return null;
  return (
    <button
      type="button"
      className="filed-note"
      tabIndex={-1}
      aria-hidden="true"
      style={{ top, right }}
      // The field keeps the focus and its caret until the click opens the notebook.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onOpen}
    >
      {filedNoteText(slug)}
    </button>
  );
}
