// The writing surface of one day: a text field over its highlight layer, with clips that
// continue on Enter, filed clips locked against every kind of change, one clip at a time
// opened for editing by a double click or F2, and the slash menu. Each of those is a hook of its
// own; this module wires them to the field and owns the set-text path they share.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent, type MouseEvent } from "react";
import {
  breakInClip,
  clipAt,
  clipsAtStarts,
  continuationIndent,
  findClips,
  leaveClip,
  lockedClipStarts,
  type FiledList,
  type TextEdit,
} from "../model/index";
import { clipEditingAnnouncement, clipLockedAgainAnnouncement, LOCKED_CLIP_HINT } from "./announcements";
import { useAnnounce } from "./announcer";
import { refusesChange } from "./clipProtection";
import { useEditingClip } from "./editingClip";
import { classifyEnter } from "./enterKey";
import { buildHighlightSpans } from "./highlightSpans";
import { HighlightLayer, lockedClipAtPoint } from "./HighlightLayer";
import { FiledNote } from "./FiledNote";
import { fitSpaces, measureCaret } from "./measure";
import { useOwnText } from "./ownText";
import { revealSelection } from "./revealSelection";
import { SLASH_MENU_ID, SlashMenu, slashOptionId } from "./SlashMenu";
import { NO_ITEM } from "./slashMenuItems";
import { changeBetween, EDITOR_INPUT, selectionChange, type TextChange, type TextSelection } from "./textChange";
import { useTextHistory } from "./textHistory";
import { CLIP_TIP_TEXT, useClipTooltip } from "./useClipTooltip";
import { useFieldView } from "./useFieldView";
import { useLatest } from "./useLatest";
import { useLockedClipGuard } from "./useLockedClipGuard";
import { useOwedCaret } from "./useOwedCaret";
import { REFUSED_KEY_HINT, useRefusedKeyHint } from "./useRefusedKeyHint";
import { useSlashMenu } from "./useSlashMenu";
import "./styles/editor.css";

export interface DayEditorProps {
  date: string;
  value: string;
  files: Iterable<string>;
  filed: FiledList;
  /** The day's file could not be read: it is shown, never changed. */
  readOnly?: boolean;
  /** Selected and scrolled into view when the editor opens (a search hit). */
  selection?: TextSelection;
  onChange: (text: string) => void;
  onActivate: () => void;
  /** Registers a keyword made from the slash menu. */
  onAddKeyword: (slug: string) => void;
  /** The clip this day's last edit filed, to show "Filed in …" beside; a new id for each filing. */
  filedNote?: { readonly id: number; readonly slug: string; readonly text: string } | null;
  /** Opens the notebook at the entry of a clip filed from this day. */
  onOpenFiled?: (slug: string, text: string) => void;
}

const EDITOR_PLACEHOLDER = "Write freely. Type / to file a thought.";
/** The "Filed in …" note's height and its distance from the field's right edge, in pixels. */
const NOTE_HEIGHT = 24;
const NOTE_INSET = 16;

function selectionOf(field: HTMLTextAreaElement): TextSelection {
  return { start: field.selectionStart, end: field.selectionEnd };
}

export function DayEditor({ date, value, files, filed, readOnly = false, selection, onChange, onActivate, onAddKeyword, filedNote = null, onOpenFiled }: DayEditorProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const highlight = useRef<HTMLPreElement>(null);

  const [caretPosition, setCaretPosition] = useState(0);
  const composing = useRef(false);

  const editing = useEditingClip(date, files);
  const editingStart = editing.start;
  const announce = useAnnounce();

  const clips = useMemo(() => findClips(value, files), [value, files]);
  const filedStarts = useMemo(() => lockedClipStarts(date, clips, filed), [date, clips, filed]);
  // From the starts just found rather than counting the day's records again.
  const locked = useMemo(() => clipsAtStarts(clips, filedStarts, editingStart), [clips, filedStarts, editingStart]);
  const lockedStarts = useMemo(() => new Set(locked.map((clip) => clip.tokenStart)), [locked]);
  const editingClipEnd = useMemo(
    () => (editingStart === null ? null : (clips.find((clip) => clip.tokenStart === editingStart)?.contentEnd ?? null)),
    [clips, editingStart],
  );

  const keepThrough = useFieldView(field);
  /** After another program's text: the field's view carried through the change, the clip in editing with it. */
  const keepViewThrough = (change: TextChange, previous: string) => {
    const element = field.current;
    history.tookIn(previous, change);
    const mapped = keepThrough(change, previous);
    if (element === null || mapped === null) return;
    copyScroll(element);
    setCaretPosition(mapped.start);
    editing.carry(previous, value, change);
  };
  const { own, filling } = useOwnText(field, value, keepViewThrough);
  const latest = useLatest({ value, files, locked });

  const refusedHint = useRefusedKeyHint(field);
  const followSelection = (next: TextSelection) => {
    setCaretPosition(next.start);
    refusedHint.caretIn(clipAt(latest.current.value, next.start, latest.current.files)?.tokenStart ?? null);
    editing.follow(own.latest, next);
  };

  const placeCaret = useOwedCaret(field, own, followSelection);

  /** Shows a text the editor produced itself; false when the filter refuses it. */
  const showText = (text: string, inputType: string): boolean => {
    const previous = latest.current.value;
    // The same text is already on screen: nothing to wait for.
    if (text === previous) return true;
    const change = changeBetween(previous, text, inputType);
    if (refusesChange(change, { text: previous, locked: latest.current.locked, keywords: latest.current.files })) return false;
    own.produced(text);
    editing.carry(previous, text, change);
    onChange(text);
    return true;
  };

  /** An edit of the editor's own, with the caret it leaves: one step of the history. False when refused. */
  const record = (edit: TextEdit, inputType: string): boolean => {
    const previous = latest.current.value;
    if (!showText(edit.body, inputType)) return false;
    history.edited(previous, edit.body, edit.caret);
    return true;
  };

  /** `record`, the caret placed where the edit leaves it. */
  const commit = (edit: TextEdit, inputType: string) => {
    if (record(edit, inputType)) placeCaret(edit.caret);
  };

  const history = useTextHistory(field, date, {
    allowed: (current, text) =>
      !refusesChange(changeBetween(current, text, EDITOR_INPUT.undo), { text: current, locked: latest.current.locked, keywords: latest.current.files }),
    apply: ({ text, selection: restored }) => {
      if (showText(text, EDITOR_INPUT.undo)) placeCaret(restored.start, restored.end);
    },
  });

  const guard = useLockedClipGuard({
    field,
    value,
    keywords: files,
    locked,
    restoreDrag: (text, at) => {
      record({ body: text, caret: at.start }, EDITOR_INPUT.restoreDrag);
      requestAnimationFrame(() => {
        const element = field.current;
        if (element === null) return;
        element.setSelectionRange(at.start, at.end);
        setCaretPosition(at.start);
      });
    },
  });

  const menu = useSlashMenu({ field, value, keywords: files, caretPosition, locked, commit, addKeyword: onAddKeyword });
  const tooltip = useClipTooltip(highlight, date, lockedStarts);

  // The slug of the clip in editing, to say when it is locked again.
  const editingSlug = useRef<string | null>(null);
  const openForEditing = (start: number) => {
    const clip = clipAt(value, start, files);
    if (clip === null || start === editingStart) return;
    editing.open(start);
    tooltip.hide();
    editingSlug.current = clip.slug;
    announce(clipEditingAnnouncement(clip.slug));
  };
  useEffect(() => {
    const slug = editingSlug.current;
    if (editingStart !== null || slug === null) return;
    editingSlug.current = null;
    announce(clipLockedAgainAnnouncement(slug));
  }, [editingStart, announce]);
  /** The filed clip the caret stands in, while it is locked. */
  const lockedClipAtCaret = (at: TextSelection) => {
    const held = clipAt(value, at.start, files);
    return held !== null && filedStarts.has(held.tokenStart) && held.tokenStart !== editingStart ? held : null;
  };

  // Beside the filed clip's first line, at the field's right, measured once as it is filed.
  const [notePlace, setNotePlace] = useState<{ id: number; top: number; right: number } | null>(null);
  const noteId = filedNote?.id ?? null;
  useLayoutEffect(() => {
    const element = field.current;
    if (filedNote === null || element === null) return;
    const clip = clips.findLast((found) => found.slug === filedNote.slug && found.text === filedNote.text);
    if (clip === undefined) return;
    const line = measureCaret(element, clip.tokenStart);
    setNotePlace({ id: filedNote.id, top: line.top + (line.height - NOTE_HEIGHT) / 2, right: window.innerWidth - element.getBoundingClientRect().right + NOTE_INSET });
    // Only a new filing moves it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [noteId]);

  const spans = useMemo(
    () => buildHighlightSpans(clips, menu.trigger, lockedStarts, editingStart),
    [clips, menu.trigger, lockedStarts, editingStart],
  );

  // Once the field holds the text. A large one arrives after the first frame: a focus the user
  // moved meanwhile is left where it went.
  const [openingSelection] = useState(selection);
  const [opening] = useState(() => ({ filling, focus: document.activeElement }));
  useEffect(() => {
    const element = field.current;
    if (element === null || filling) return;
    const active = document.activeElement;
    if (opening.filling && active !== opening.focus && active !== document.body && active !== element) return;
    if (openingSelection === undefined) element.focus();
    else revealSelection(element, openingSelection.start, openingSelection.end);
  }, [openingSelection, opening, filling]);

  const runContinue = (at: TextSelection) => {
    if (refusesChange(selectionChange(at, EDITOR_INPUT.clipBreak), { text: value, locked, keywords: files })) return;
    const clip = clipAt(value, at.start, files);
    let indentation: string | undefined;
    if (clip !== null) {
      const lineStart = value.lastIndexOf("\n", clip.tokenStart - 1) + 1;
      indentation =
        field.current !== null
          ? fitSpaces(value.slice(lineStart, clip.contentStart), field.current)
          : continuationIndent(value, clip.tokenStart, clip.contentStart);
    }
    commit(breakInClip(value, at.start, files, at.end, indentation), EDITOR_INPUT.clipBreak);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (composing.current || event.nativeEvent.isComposing) return;
    const at = selectionOf(event.currentTarget);
    const { key, ctrlKey: ctrl, metaKey: meta, altKey: alt, shiftKey: shift } = event;
    // F2 in a filed clip opens it for editing, as a double click on it does.
    if (key === "F2" && !ctrl && !meta && !alt && !shift) {
      const clip = lockedClipAtCaret(at);
      if (clip !== null) {
        event.preventDefault();
        openForEditing(clip.tokenStart);
      }
      return;
    }
    const inClip = clipAt(value, at.start, files) !== null;
    const outcome = classifyEnter({ key, ctrl, meta, alt, shift }, menu.trigger !== null, inClip);
    if (outcome === "continue") {
      event.preventDefault();
      runContinue(at);
      return;
    }
    if (outcome === "leave") {
      const edit = leaveClip(value, at.start, files);
      if (edit !== null) {
        event.preventDefault();
        commit(edit, EDITOR_INPUT.leaveClip);
      }
      return;
    }
    if (guard.onKey(event, at)) {
      const clip = lockedClipAtCaret(at);
      if (clip !== null && refusedHint.refused(clip.tokenStart, at.start)) announce(LOCKED_CLIP_HINT);
      return;
    }
    menu.onKey(event);
  };

  const onFieldChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const element = event.currentTarget;
    const text = element.value;
    const change = guard.fieldChanged(text);
    if (change === null) return;
    own.typed(text);
    history.changed(value, text);
    editing.carry(value, text, change);
    onChange(text);
    setCaretPosition(element.selectionStart);
  };

  const onDoubleClick = (event: MouseEvent<HTMLTextAreaElement>) => {
    const held = clipAt(value, event.currentTarget.selectionStart, files);
    let start = held !== null && filedStarts.has(held.tokenStart) ? held.tokenStart : null;
    if (highlight.current !== null) {
      const pointed = lockedClipAtPoint(highlight.current, event.clientX, event.clientY);
      if (pointed !== null && filedStarts.has(pointed)) start = pointed;
    }
    if (start !== null) openForEditing(start);
  };

  const copyScroll = (from: HTMLTextAreaElement) => {
    const target = layer.current;
    if (target === null) return;
    target.scrollTop = from.scrollTop;
    target.scrollLeft = from.scrollLeft;
  };

  const tip = tooltip.tip;
  return (
    <div className={tip !== null ? "editor is-clip-locked" : "editor"} inert={filling} aria-busy={filling}>
      <div className="editor-layer" ref={layer}>
        <HighlightLayer value={value} spans={spans} editingClipEnd={editingClipEnd} ref={highlight} />
      </div>
      <textarea
        ref={field}
        className="editor-face"
        readOnly={readOnly}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        placeholder={filling ? undefined : EDITOR_PLACEHOLDER}
        aria-label={editingStart !== null ? "Journal (clip in editing)" : "Journal"}
        aria-controls={menu.listed ? SLASH_MENU_ID : undefined}
        aria-activedescendant={menu.listed && menu.active !== NO_ITEM ? slashOptionId(menu.active) : undefined}
        onKeyDown={onKeyDown}
        onCut={guard.onCut}
        onPaste={guard.onPaste}
        onChange={onFieldChange}
        onSelect={(event) => followSelection(selectionOf(event.currentTarget))}
        onClick={(event) => {
          onActivate();
          followSelection(selectionOf(event.currentTarget));
        }}
        onDoubleClick={onDoubleClick}
        onMouseMove={tooltip.onMouseMove}
        onMouseLeave={tooltip.hide}
        onScroll={(event) => copyScroll(event.currentTarget)}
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
      {filedNote !== null && notePlace !== null && notePlace.id === filedNote.id && (
        <FiledNote
          id={filedNote.id}
          slug={filedNote.slug}
          top={notePlace.top}
          right={notePlace.right}
          onOpen={() => onOpenFiled?.(filedNote.slug, filedNote.text)}
        />
      )}
      {refusedHint.at !== null && (
        // Said through the live region already.
        <div className="refused-key-hint" aria-hidden="true" style={refusedHint.at}>
          {REFUSED_KEY_HINT}
        </div>
      )}
      {menu.trigger !== null && (
        <SlashMenu
          query={menu.trigger.query}
          items={menu.items}
          addable={menu.addable}
          active={menu.active}
          position={menu.position}
          onHover={menu.onHover}
          onPick={menu.onPick}
          onAdd={menu.onAdd}
        />
      )}
    </div>
  );
}
