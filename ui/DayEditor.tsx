// The writing surface of one day: a text field over its highlight layer, with clips that
// continue on Enter, filed clips locked against every kind of change, one clip at a time
// opened for editing by a double click, and the slash menu.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
  type ClipboardEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import {
  breakInClip,
  continuationIndent,
  findClips,
  leaveClip,
  lockedClipStarts,
  slashTriggerAt,
  type Clip,
} from "../model/index";
import {
  changeDropsLockedClip,
  editTouchesLockedClip,
  positionInClip,
  selectionMeetsLockedClip,
} from "./clipProtection";
import { reanchorEditingClip, selectionTouchesEditingClip } from "./editingClip";
import { classifyEnter } from "./enterKey";
import { buildHighlightSpans } from "./highlightSpans";
import { HighlightLayer, lockedClipAtPoint } from "./HighlightLayer";
import { revealSelection } from "./revealSelection";
import { fitSpaces, measureCaret } from "./measure";
import { SlashMenu } from "./SlashMenu";
import { useTextHistory } from "./textHistory";
import {
  activeItem,
  dismissTrigger,
  filterKeywords,
  menuPlacement,
  pickKeyword,
  triggerKey,
  type MenuPosition,
  type MenuSelection,
} from "./slashMenuItems";
import "./styles/editor.css";

export interface DayEditorProps {
  date: string;
  value: string;
  files: ReadonlyArray<string>;
  filed: ReadonlyArray<string>;
  /** The day's file could not be read: it is shown, never changed. */
  readOnly?: boolean;
  /** Selected and scrolled into view when the editor opens (a search hit). */
  selection?: { readonly start: number; readonly end: number };
  onChange: (text: string) => void;
  onActivate: () => void;
}

interface EditingClip {
  readonly date: string;
  readonly start: number;
}

interface ClipTip {
  readonly date: string;
  readonly top: number;
  readonly left: number;
}

interface Selection {
  readonly start: number;
  readonly end: number;
}

export const EDITOR_PLACEHOLDER = "Write freely. Type / to file a thought.";
export const CLIP_TIP_TEXT = "double click to edit.";
const TIP_OFFSET_X = 10;
const TIP_OFFSET_Y = 14;

const NO_SELECTION: MenuSelection = { key: "", index: 0 };
const ORIGIN: MenuPosition = { top: 0, left: 0 };

/** The first clip holding the position (clamped to the text), as `clipAt` finds it. */
function clipHolding(clips: readonly Clip[], position: number, length: number): Clip | undefined {
  const p = Math.min(length, Math.max(0, position));
  return clips.find((clip) => positionInClip(p, clip));
}

function selectionOf(field: HTMLTextAreaElement): Selection {
  return { start: field.selectionStart, end: field.selectionEnd };
}

export function DayEditor({ date, value, files, filed, readOnly = false, selection, onChange, onActivate }: DayEditorProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const highlight = useRef<HTMLPreElement>(null);

  const [caretPosition, setCaretPosition] = useState(0);
  const [editingClip, setEditingClipState] = useState<EditingClip | null>(null);
  const [clipTip, setClipTip] = useState<ClipTip | null>(null);
  const [menuSelection, setMenuSelection] = useState<MenuSelection>(NO_SELECTION);
  const [menuPosition, setMenuPosition] = useState<MenuPosition>(ORIGIN);
  const composing = useRef(false);
  // The selection before the latest input, to put back when the backstop refuses its change.
  const selectionBeforeInput = useRef<Selection | null>(null);

  // The editor's own newest text: its last output until the store hands the same text back.
  const latestText = useRef(value);
  const pendingText = useRef<string | null>(null);
  if (pendingText.current === null) {
    latestText.current = value;
  } else if (value === pendingText.current) {
    pendingText.current = null;
    latestText.current = value;
  }

  // Callbacks that run later (animation frames, native listeners) read the editing clip here,
  // so that a change made in the same event is already seen.
  const editingRef = useRef<EditingClip | null>(editingClip);
  const setEditingClip = useCallback((next: EditingClip | null) => {
    editingRef.current = next;
    setEditingClipState(next);
  }, []);
  const editingStart = editingClip !== null && editingClip.date === date ? editingClip.start : null;

  const clips = useMemo(() => findClips(value, files), [value, files]);
  const filedStarts = useMemo(() => lockedClipStarts(date, clips, filed), [date, clips, filed]);
  const locked = useMemo(
    () => clips.filter((clip) => filedStarts.has(clip.tokenStart) && clip.tokenStart !== editingStart),
    [clips, filedStarts, editingStart],
  );
  const lockedStarts = useMemo(() => new Set(locked.map((clip) => clip.tokenStart)), [locked]);
  const trigger = useMemo(() => {
    const found = slashTriggerAt(value, caretPosition);
    if (found === null || locked.some((clip) => positionInClip(found.slashIndex, clip))) return null;
    return found;
  }, [value, caretPosition, locked]);
  const query = trigger?.query ?? null;
  const items = useMemo(() => (query === null ? [] : filterKeywords(query, files)), [query, files]);
  const active = trigger === null ? 0 : activeItem(menuSelection, trigger);
  const spans = useMemo(
    () => buildHighlightSpans(clips, trigger, lockedStarts, editingStart),
    [clips, trigger, lockedStarts, editingStart],
  );
  const editingClipEnd = useMemo(
    () => (editingStart === null ? null : (clips.find((clip) => clip.tokenStart === editingStart)?.contentEnd ?? null)),
    [clips, editingStart],
  );

  // Everything a deferred callback needs, as of the latest render.
  const live = useRef({ date, value, files, locked });
  live.current = { date, value, files, locked };

  const currentEditingStart = (): number | null => {
    const editing = editingRef.current;
    return editing !== null && editing.date === live.current.date ? editing.start : null;
  };

  /** Moves the clip in editing along with a change; ends editing when it cannot be found. */
  const reanchor = (previous: string, next: string) => {
    const start = currentEditingStart();
    if (start === null) return;
    const moved = reanchorEditingClip(previous, next, live.current.files, start);
    if (moved === null) setEditingClip(null);
    else if (moved !== start) setEditingClip({ date: live.current.date, start: moved });
  };

  /** Ends editing once the selection has left the clip in editing. */
  const checkEditingSelection = (selection: Selection) => {
    const start = currentEditingStart();
    if (start === null) return;
    if (!selectionTouchesEditingClip(latestText.current, live.current.files, start, selection.start, selection.end)) {
      setEditingClip(null);
    }
  };

  /** Shows a text the editor produced itself. */
  const showText = (text: string) => {
    const previous = live.current.value;
    latestText.current = text;
    // The same text is already on screen: nothing to wait for.
    if (text === previous) return;
    pendingText.current = text;
    reanchor(previous, text);
    onChange(text);
  };

  /** An edit of the editor's own, with the caret it leaves: one step of the history. */
  const setText = (text: string, caret: number) => {
    history.edited(live.current.value, text, caret);
    showText(text);
  };

  // A caret the editor owes the field once its own text is on screen. Placed as soon as the text
  // is committed, not only at the next frame: a key pressed before that frame would otherwise land
  // wherever the re-rendered field left its caret (its end), out of order with what was typed.
  const owedCaret = useRef<Selection | null>(null);
  const textShown = () => pendingText.current === null && field.current?.value === latestText.current;
  const payCaret = (selection: Selection) => {
    const element = field.current;
    if (element === null) return;
    owedCaret.current = null;
    element.setSelectionRange(selection.start, selection.end);
    element.focus();
    setCaretPosition(selection.start);
    checkEditingSelection(selection);
  };
  useLayoutEffect(() => {
    const selection = owedCaret.current;
    if (selection !== null && textShown()) payCaret(selection);
  });

  /** Once the editor's text is on screen (at once when it already is): the selection in the focused field. */
  const placeCaret = (start: number, end = start) => {
    const selection = { start, end };
    // Shift+Enter on a clip that does not end the text changes no text and renders nothing:
    // the caret must move now, or the keys typed next land in the clip.
    if (textShown()) {
      payCaret(selection);
      return;
    }
    owedCaret.current = selection;
    requestAnimationFrame(() => {
      // Already placed when the text was committed; placing it again would undo keys typed since.
      if (owedCaret.current === selection) payCaret(selection);
    });
  };

  const history = useTextHistory(field, date, {
    allowed: (current, text) => !changeDropsLockedClip(current, text, live.current.locked, live.current.files),
    apply: ({ text, selection }) => {
      showText(text);
      placeCaret(selection.start, selection.end);
    },
  });

  const [openingSelection] = useState(selection);
  useEffect(() => {
    const element = field.current;
    if (element === null) return;
    if (openingSelection === undefined) element.focus();
    else revealSelection(element, openingSelection.start, openingSelection.end);
  }, [openingSelection]);

  // The menu sits under the slash; measured only while a trigger is open, and again whenever the
  // text or the caret changes, since either can move the slash on screen (the measurement reads
  // the field itself). The trigger object changes with every text; its slash is what matters.
  const slashIndex = trigger?.slashIndex ?? null;
  useLayoutEffect(() => {
    const element = field.current;
    if (slashIndex === null || element === null) return;
    const next = menuPlacement(measureCaret(element, slashIndex), window.innerWidth, window.innerHeight);
    setMenuPosition((current) => (current.top === next.top && current.left === next.left ? current : next));
  }, [slashIndex, value, caretPosition]);

  // Before-input carries the input type (typing, deletions, drops, undo, input methods);
  // React's own before-input event does not, so the native one is used.
  useEffect(() => {
    const element = field.current;
    if (element === null) return;
    // A drag that moves text deletes it at its source before the drop is checked: when the
    // drop is refused, the moved text goes back where it was.
    let dragSource: { text: string; selection: Selection } | null = null;
    const onBeforeInput = (event: InputEvent) => {
      const selection = selectionOf(element);
      const inputType = event.inputType ?? "";
      selectionBeforeInput.current = selection;
      const refused = editTouchesLockedClip(selection.start, selection.end, inputType, live.current.locked);
      if (refused) event.preventDefault();
      if (inputType === "deleteByDrag" && !refused) {
        dragSource = { text: live.current.value, selection };
      } else if (inputType === "insertFromDrop") {
        if (refused && dragSource !== null) restoreRef.current(dragSource.text, dragSource.selection);
        dragSource = null;
      }
    };
    // A move onto another element deletes here and inserts there: nothing to put back later.
    const onDragEnd = () => {
      dragSource = null;
    };
    element.addEventListener("beforeinput", onBeforeInput);
    element.addEventListener("dragend", onDragEnd);
    return () => {
      element.removeEventListener("beforeinput", onBeforeInput);
      element.removeEventListener("dragend", onDragEnd);
    };
  }, []);

  const restoreRef = useRef<(text: string, selection: Selection) => void>(() => {});
  restoreRef.current = (text: string, selection: Selection) => {
    setText(text, selection.start);
    requestAnimationFrame(() => {
      const element = field.current;
      if (element === null) return;
      element.setSelectionRange(selection.start, selection.end);
      setCaretPosition(selection.start);
    });
  };

  const runContinue = (selection: Selection) => {
    const clip = clipHolding(clips, selection.start, value.length);
    let indentation: string | undefined;
    if (clip !== undefined) {
      const lineStart = value.lastIndexOf("\n", clip.tokenStart - 1) + 1;
      indentation =
        field.current !== null
          ? fitSpaces(value.slice(lineStart, clip.contentStart), field.current)
          : continuationIndent(value, clip.tokenStart, clip.contentStart);
    }
    const edit = breakInClip(value, selection.start, files, selection.end, indentation);
    setText(edit.body, edit.caret);
    placeCaret(edit.caret);
  };

  const pick = (slug: string) => {
    if (trigger === null) return;
    const edit = pickKeyword(value, trigger, caretPosition, slug);
    setText(edit.body, edit.caret);
    placeCaret(edit.caret);
  };

  const handleMenuKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (trigger === null) return;
    if (event.key === "Escape") {
      event.preventDefault();
      const edit = dismissTrigger(value, trigger, caretPosition);
      setText(edit.body, edit.caret);
      placeCaret(edit.caret);
      return;
    }
    const count = items.length;
    if (count === 0) return;
    const key = triggerKey(trigger);
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setMenuSelection({ key, index: (active + 1) % count });
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setMenuSelection({ key, index: (active - 1 + count) % count });
    } else if (event.key === "Enter" || event.key === "Tab") {
      event.preventDefault();
      pick(items[Math.min(active, count - 1)] as string);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (composing.current || event.nativeEvent.isComposing) return;
    const selection = selectionOf(event.currentTarget);
    const { key, ctrlKey: ctrl, metaKey: meta, altKey: alt, shiftKey: shift } = event;
    const inClip = clipHolding(clips, selection.start, value.length) !== undefined;
    const outcome = classifyEnter({ key, ctrl, meta, alt, shift }, trigger !== null, inClip);
    if (outcome === "continue") {
      event.preventDefault();
      if (!selectionMeetsLockedClip(selection.start, selection.end, locked)) runContinue(selection);
      return;
    }
    if (outcome === "leave") {
      const edit = leaveClip(value, selection.start, files);
      if (edit !== null) {
        event.preventDefault();
        setText(edit.body, edit.caret);
        placeCaret(edit.caret);
      }
      return;
    }
    const typing = key === "Backspace" || key === "Delete" || [...key].length === 1;
    if (typing && !ctrl && !meta && !alt) {
      const inputType = key === "Backspace" ? "deleteContentBackward" : key === "Delete" ? "deleteContentForward" : "insertText";
      if (editTouchesLockedClip(selection.start, selection.end, inputType, locked)) {
        event.preventDefault();
        return;
      }
    }
    handleMenuKey(event);
  };

  const refuseOnLocked = (inputType: string) => (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const selection = selectionOf(event.currentTarget);
    if (editTouchesLockedClip(selection.start, selection.end, inputType, locked)) event.preventDefault();
  };

  const onFieldChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const element = event.currentTarget;
    const text = element.value;
    if (changeDropsLockedClip(value, text, locked, files)) {
      // The backstop: something got past the checks above (an undo, an input method, a drop).
      element.value = value;
      const before = selectionBeforeInput.current;
      if (before !== null) element.setSelectionRange(Math.min(before.start, value.length), Math.min(before.end, value.length));
      return;
    }
    latestText.current = text;
    history.changed(value, text);
    reanchor(value, text);
    onChange(text);
    setCaretPosition(element.selectionStart);
  };

  const onSelect = () => {
    const element = field.current;
    if (element === null) return;
    const selection = selectionOf(element);
    setCaretPosition(selection.start);
    checkEditingSelection(selection);
  };

  const onClick = (event: MouseEvent<HTMLTextAreaElement>) => {
    onActivate();
    const selection = selectionOf(event.currentTarget);
    setCaretPosition(selection.start);
    checkEditingSelection(selection);
  };

  const onDoubleClick = (event: MouseEvent<HTMLTextAreaElement>) => {
    const position = event.currentTarget.selectionStart;
    let start: number | null = clips.find((clip) => positionInClip(position, clip) && filedStarts.has(clip.tokenStart))?.tokenStart ?? null;
    if (highlight.current !== null) {
      const pointed = lockedClipAtPoint(highlight.current, event.clientX, event.clientY);
      if (pointed !== null && filedStarts.has(pointed)) start = pointed;
    }
    if (start !== null) {
      setEditingClip({ date, start });
      setClipTip(null);
    }
  };

  const onMouseMove = (event: MouseEvent<HTMLTextAreaElement>) => {
    // Without locked clips there is nothing to find, and no layout to read.
    const pointed =
      highlight.current !== null && lockedStarts.size > 0 ? lockedClipAtPoint(highlight.current, event.clientX, event.clientY) : null;
    if (pointed !== null && lockedStarts.has(pointed)) {
      const top = event.clientY + TIP_OFFSET_Y;
      const left = event.clientX + TIP_OFFSET_X;
      setClipTip((tip) => (tip !== null && tip.date === date && tip.top === top && tip.left === left ? tip : { date, top, left }));
    } else {
      setClipTip(null);
    }
  };

  const onScroll = (event: { currentTarget: HTMLTextAreaElement }) => {
    const target = layer.current;
    if (target === null) return;
    target.scrollTop = event.currentTarget.scrollTop;
    target.scrollLeft = event.currentTarget.scrollLeft;
  };

  // Stable for the memoised menu; each call runs the newest handler.
  const hoverRef = useRef<(index: number) => void>(() => {});
  hoverRef.current = (index: number) => {
    if (trigger !== null) setMenuSelection({ key: triggerKey(trigger), index });
  };
  const pickRef = useRef(pick);
  pickRef.current = pick;
  const onHover = useCallback((index: number) => hoverRef.current(index), []);
  const onPick = useCallback((slug: string) => pickRef.current(slug), []);

  const tip = clipTip !== null && clipTip.date === date ? clipTip : null;

  return (
    <div className={tip !== null ? "editor is-clip-locked" : "editor"}>
      <div className="editor-layer" ref={layer}>
        <HighlightLayer value={value} spans={spans} editingClipEnd={editingClipEnd} ref={highlight} />
      </div>
      <textarea
        ref={field}
        className="editor-face"
        value={value}
        readOnly={readOnly}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        placeholder={EDITOR_PLACEHOLDER}
        aria-label={editingStart !== null ? "Journal (clip in editing)" : "Journal"}
        onKeyDown={onKeyDown}
        onCut={refuseOnLocked("deleteByCut")}
        onPaste={refuseOnLocked("insertFromPaste")}
        onChange={onFieldChange}
        onSelect={onSelect}
        onClick={onClick}
        onDoubleClick={onDoubleClick}
        onMouseMove={onMouseMove}
        onMouseLeave={() => setClipTip(null)}
        onScroll={onScroll}
        onCompositionStart={() => {
          composing.current = true;
        }}
        onCompositionEnd={() => {
          composing.current = false;
        }}
      />
      {tip !== null && (
        <div className="clip-tip" role="tooltip" style={{ top: tip.top, left: tip.left }}>
          {CLIP_TIP_TEXT}
        </div>
      )}
      {trigger !== null && (
        <SlashMenu
          query={trigger.query}
          files={files}
          active={active}
          top={menuPosition.top}
          left={menuPosition.left}
          onHover={onHover}
          onPick={onPick}
        />
      )}
    </div>
  );
}
