// The page's one top-level view: the rail beside the desk (header, day editor or notebook,
// hint), bound to the journal store, with the navigation rules.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent } from "react";
import { addDays, dayLabel, dayText, isFutureDay, notebookText, pastDaysNewestFirst, todayKey, type TextRange } from "../model/index";
import { fileTextOf, journalRelPath } from "../storage/layout";
import type { JournalStore } from "../storage/store";
import { filedAnnouncement, newlyFiled, notebookEditingAnnouncement } from "./announcements";
import { AnnounceProvider, useAnnouncer } from "./announcer";
import { clipOfEntry, entryAt, entryOfClip } from "./clipLinks";
import { conflictCopyView } from "./conflictCopyView";
import { ConflictView } from "./ConflictView";
import { DayEditor } from "./DayEditor";
import { DayWordCount } from "./DayWordCount";
import { readHideLogDates, writeHideLogDates } from "./logDatesPreference";
import { NotebookView } from "./NotebookView";
import { JournalSearchContext } from "./JournalSearchField";
import { SearchMast, SearchView } from "./SearchView";
import { RAIL_ID, SidebarRail } from "./SidebarRail";
import { isWritingShortcut, useFindShortcut } from "./findShortcut";
import { SEARCH_HINT } from "./searchText";
import { useJournalStore } from "./useJournalStore";
import { useOnThisDay } from "./useOnThisDay";
import { useSearchSession } from "./useSearchSession";
import { useToday } from "./useToday";
import type { View } from "./view";
import { WordTallySource } from "./wordTallySource";
import { YearMast, YearView } from "./YearView";
import "./styles/theme.css";
import "./styles/editor.css";

/** The store operations the frame calls. */
export type FrameStore = Pick<
  JournalStore,
  "subscribe" | "getSnapshot" | "setBody" | "commitBody" | "setNotebook" | "addKeyword" | "renameKeyword" | "resolveConflict"
>;

/** The folder, export and import actions; their failures reach the user through the store's message. */
export interface FrameActions {
  changeFolder(): unknown;
  openFolder(): unknown;
  exportMarkdown(): unknown;
  importMarkdownFile(): unknown;
  /** "Retry save": reads a folder that could not be read, or writes what the folder lacks. */
  retrySave(): unknown;
}

export interface AppFrameProps {
  store: FrameStore;
  actions: FrameActions;
}

export const NARROW_QUERY = "(max-width: 900px)";

export const YEAR_HINT = "Enter or a click opens a day. Escape goes back to the writing.";

export const JOURNAL_HINT = "Write here. Enter stays in a /name clip. Shift+Enter, changing day, or closing the app files it.";

export function notebookHint(editing: boolean, hideLogDates: boolean): string {
  if (editing) {
    return hideLogDates
      ? "Log dates show while editing. Lock to hide them again."
      : "Editing this notebook does not change the journal. New clips still append at the bottom.";
  }
  return hideLogDates ? "Log dates are hidden." : "This notebook is read-only until you activate editing.";
}

/** Where the keyboard writes on the desk, in order of preference; the view shows at most one of the first four. */
const WRITING_SURFACES = [".editor-face", ".notebook-face:not([hidden])", ".search-results:not([hidden])", ".conflict-view button", ".mast input", ".mast button"];

function isNarrow(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(NARROW_QUERY).matches;
}

function sameView(a: View, b: View): boolean {
  if (a.kind === "journal") return b.kind === "journal" && a.date === b.date;
  if (a.kind === "notebook") return b.kind === "notebook" && a.slug === b.slug;
  return b.kind === "search";
}

/** Fire and forget: a failure is shown through the store's message, never thrown here. */
function run(action: () => unknown): void {
  try {
    const result = action();
    if (result instanceof Promise) result.catch(() => undefined);
  } catch {
    // The actions report their own failures; nothing is left to do here.
  }
}

export function AppFrame({ store, actions }: AppFrameProps) {
  const { state: journal, persistError, storageNote, dataDir, folder, preview } = useJournalStore(store);
  // A large journal's first frame is shown while the rest is read, and takes no input until it is.
  const state = preview?.state ?? journal;
  const loading = preview !== null;
  const today = useToday();
  const { region: liveRegion, announce } = useAnnouncer();

  const [view, setView] = useState<View>(() => ({ kind: "journal", date: today }));
  const [railOpen, setRailOpen] = useState(() => !isNarrow());
  const [editableNotebook, setEditableNotebook] = useState<string | null>(null);
  const [notebookQuery, setNotebookQuery] = useState("");
  const [hideLogDates, setHideLogDates] = useState(readHideLogDates);
  /** The conflict copy shown beside the day or notebook it is a copy of. */
  const [conflict, setConflict] = useState<string | null>(null);
  /** The year shown at a glance over the day or notebook, if any. */
  const [year, setYear] = useState<number | null>(null);
  const [tallySource] = useState(() => new WordTallySource());
  useEffect(() => tallySource.update(state.journals, state.keywords), [tallySource, state.journals, state.keywords]);
  useEffect(() => () => tallySource.dispose(), [tallySource]);
  /** A day opened at a clip, or a notebook at an entry: the range to select there. */
  const [openedAt, setOpenedAt] = useState<{ view: View; selection: TextRange } | null>(null);

  // The view as last set, so that two navigations in one event still commit each day once.
  const viewRef = useRef(view);
  viewRef.current = view;

  /** Runs a change of the journal, announcing the clips it filed; gives them back. */
  const filing = useCallback(
    (change: () => unknown) => {
      const before = store.getSnapshot().state.filed;
      change();
      const filed = newlyFiled(before, store.getSnapshot().state.filed);
      if (filed.length > 0) announce(filedAnnouncement(filed));
      return filed;
    },
    [store, announce],
  );
  /** The last clip that typing on the shown day filed, for the editor to show beside it. */
  const [filedNote, setFiledNote] = useState<{ id: number; slug: string; text: string } | null>(null);

  // Opening a search result, or going back to the results, keeps the search's query and place.
  const navigate = (target: View, fromRail: boolean, keepSearch = false) => {
    const current = viewRef.current;
    if (current.kind === "journal" && !sameView(current, target)) filing(() => store.commitBody(current.date));
    setEditableNotebook(null);
    setNotebookQuery("");
    setConflict(null);
    setYear(null);
    setOpenedAt(null);
    setFiledNote(null);
    search.navigated(keepSearch);
    viewRef.current = target;
    setView(target);
    if (fromRail && isNarrow()) setRailOpen(false);
  };

  const stepDay = (amount: number) => {
    const current = viewRef.current;
    if (current.kind !== "journal") return;
    const date = addDays(current.date, amount);
    if (isFutureDay(date, todayKey())) return;
    navigate({ kind: "journal", date }, false);
  };

  const openJournal = (date: string) => {
    if (isFutureDay(date, todayKey())) return;
    navigate({ kind: "journal", date }, true);
  };

  const closeRail = useCallback(() => setRailOpen(false), []);
  // Across the breakpoint the rail is what it is at that width from the start: a closed drawer
  // when narrowed, the side column when widened.
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const narrow = window.matchMedia(NARROW_QUERY);
    const follow = () => setRailOpen(!narrow.matches);
    narrow.addEventListener("change", follow);
    return () => narrow.removeEventListener("change", follow);
  }, []);

  const rail = useRef<HTMLElement | null>(null);
  const desk = useRef<HTMLElement>(null);
  const focusWriting = useCallback(() => {
    for (const selector of WRITING_SURFACES) {
      const target = desk.current?.querySelector<HTMLElement>(selector);
      if (target) {
        target.focus();
        return;
      }
    }
  }, []);
  const yearShown = useRef(false);
  yearShown.current = year !== null;
  const focusAfterYear = useRef(false);
  const closeYear = useCallback(() => {
    focusAfterYear.current = true;
    setYear(null);
  }, []);
  /** Escape in the rail, and Ctrl+E anywhere: to the writing, closing the drawer and the year view that would cover it. */
  const toWriting = useCallback(() => {
    if (isNarrow()) setRailOpen(false);
    if (yearShown.current) closeYear();
    else focusWriting();
  }, [focusWriting, closeYear]);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isWritingShortcut(event)) return;
      event.preventDefault();
      toWriting();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [toWriting]);

  // A rail that closes with the focus in it (or just taken from it) hands the focus to the writing;
  // a drawer opened from the toggle takes the focus, on the day or notebook shown, since it covers
  // what had it.
  const focusRailOnOpen = useRef(false);
  useLayoutEffect(() => {
    rail.current = document.getElementById(RAIL_ID);
    const active = document.activeElement;
    if (!railOpen && (active === null || active === document.body || rail.current?.contains(active))) focusWriting();
    if (railOpen && focusRailOnOpen.current) {
      const rows = rail.current;
      (rows?.querySelector<HTMLElement>('[aria-current="page"]') ?? rows?.querySelector<HTMLElement>("input, button"))?.focus();
    }
    focusRailOnOpen.current = false;
  }, [railOpen, focusWriting]);
  // The focus the day editor asked for while the frame still took no input.
  const wasLoading = useRef(loading);
  useEffect(() => {
    const active = document.activeElement;
    if (wasLoading.current && !loading && (active === null || active === document.body)) focusWriting();
    wasLoading.current = loading;
  }, [loading, focusWriting]);
  const toggleRail = () => {
    focusRailOnOpen.current = !railOpen && isNarrow();
    setRailOpen(!railOpen);
  };
  // Tabbing out of the drawer would put the focus under it: the drawer closes instead.
  const onDeskFocus = (event: FocusEvent<HTMLElement>) => {
    const from = event.relatedTarget;
    if (!railOpen || !isNarrow() || !(from instanceof Node) || !rail.current?.contains(from)) return;
    if (event.target instanceof Element && event.target.matches(":focus-visible")) setRailOpen(false);
  };

  // Back from the year view, the writing it covered takes the focus once it is shown again.
  useLayoutEffect(() => {
    if (year !== null || !focusAfterYear.current) return;
    focusAfterYear.current = false;
    focusWriting();
  }, [year, focusWriting]);

  // The rail shows a save's failure as an alert; a closed rail can show nothing, so it is said here.
  const railOpenRef = useRef(railOpen);
  railOpenRef.current = railOpen;
  useEffect(() => {
    if (persistError !== null && !railOpenRef.current) announce(persistError);
  }, [persistError, announce]);

  // The rail lists every written day; rendering it for each keystroke would cost more than the
  // keystroke itself. It is memoised and given only what it shows, each as a value that keeps its
  // identity while its contents stay the same; its callbacks are stable and run the newest handlers.
  const openConflict = (copy: string) => {
    const found = folder.conflictCopies.find((c) => c.copy === copy);
    const target = found === undefined ? null : conflictCopyView(found.path);
    if (target === null) return;
    navigate(target, true);
    setConflict(copy);
  };
  const railHandlers = useRef({ openJournal, navigate, openConflict });
  railHandlers.current = { openJournal, navigate, openConflict };
  const onOpenJournal = useCallback((date: string) => railHandlers.current.openJournal(date), []);
  const onOpenConflict = useCallback((copy: string) => railHandlers.current.openConflict(copy), []);
  const onOpenNotebook = useCallback((slug: string) => railHandlers.current.navigate({ kind: "notebook", slug }, true), []);
  const railActions = useMemo(
    () => ({
      onAddKeyword: (name: string) => store.addKeyword(name),
      onRenameKeyword: (oldSlug: string, newSlug: string) => store.renameKeyword(oldSlug, newSlug),
      onChangeFolder: () => run(actions.changeFolder),
      onOpenFolder: () => run(actions.openFolder),
      onExport: () => run(actions.exportMarkdown),
      onImport: () => run(actions.importMarkdownFile),
      onRetrySave: () => run(actions.retrySave),
      onLeave: toWriting,
      onShowYear: (shown: number) => {
        setYear(shown);
        if (isNarrow()) setRailOpen(false);
      },
    }),
    [store, actions, toWriting],
  );
  // Typing changes the journal's maps but rarely these lists: compared as JSON text (a cheap pass
  // over the keys), and parsed back only when that text changes. The map hands typing's next map
  // the very list of written days it had, so a keystroke does not even make the text.
  const nonBlankKeys = preview?.writtenDays ?? state.journals.nonBlankKeys();
  const writtenKeys = useMemo(() => JSON.stringify(nonBlankKeys), [nonBlankKeys]);
  const writtenDays = useMemo(() => pastDaysNewestFirst(JSON.parse(writtenKeys) as string[], today), [writtenKeys, today]);
  const notebookKeys = useMemo(() => JSON.stringify(state.notebooks.keyList()), [state.notebooks]);
  const notebooks = useMemo(() => JSON.parse(notebookKeys) as string[], [notebookKeys]);
  const onThisDay = useOnThisDay(state.journals, writtenDays, today);

  const search = useSearchSession(state, today, view, navigate);
  const notebookSearchField = useRef<HTMLInputElement>(null);
  useFindShortcut(view.kind === "notebook", (target) => {
    if (target === "notebook") {
      notebookSearchField.current?.focus();
      notebookSearchField.current?.select();
      return;
    }
    setRailOpen(true);
    search.focusField();
  });
  const openAt = (target: View, selection: TextRange) => {
    navigate(target, false);
    setOpenedAt({ view: target, selection });
  };
  const openDayOfEntry = (slug: string, position: number, from: "entry" | "date"): boolean => {
    const entry = entryAt(notebookText(state, slug) ?? "", position);
    if (entry === null || (from === "date" && (position < entry.start || position >= entry.dateEnd))) return false;
    const clip = clipOfEntry(slug, entry, state.filed, (day) => dayText(state, day), state.keywords);
    if (clip !== null) openAt({ kind: "journal", date: clip.day }, clip.selection);
    return clip !== null;
  };
  const openedSelection =
    search.opened !== null && sameView(search.opened.view, view)
      ? search.opened.selection
      : openedAt !== null && sameView(openedAt.view, view)
        ? openedAt.selection
        : undefined;

  const journalDate = view.kind === "journal" ? view.date : null;
  const notebookSlug = view.kind === "notebook" ? view.slug : null;
  const setDayText = useCallback(
    (text: string) => {
      if (journalDate === null) return;
      const last = filing(() => store.setBody(journalDate, text)).at(-1);
      if (last !== undefined) setFiledNote((note) => ({ id: (note?.id ?? 0) + 1, slug: last.slug, text: last.text }));
    },
    [store, journalDate, filing],
  );
  const openFiled = (slug: string, text: string) => {
    if (journalDate === null) return;
    openAt({ kind: "notebook", slug }, entryOfClip(notebookText(state, slug) ?? "", journalDate, text) ?? { start: 0, end: 0 });
  };
  const setNotebookBody = useCallback(
    (text: string) => notebookSlug !== null && store.setNotebook(notebookSlug, text),
    [store, notebookSlug],
  );
  const notebookEditing = view.kind === "notebook" && editableNotebook === view.slug;
  // Once settled (here or on another computer) the copy is gone and the day or notebook shows again.
  const shownCopy = conflict === null ? undefined : folder.conflictCopies.find((c) => c.copy === conflict);

  const flipEditing = (slug: string) => {
    setEditableNotebook(notebookEditing ? null : slug);
    announce(notebookEditingAnnouncement(slug, !notebookEditing));
  };

  const flipHideLogDates = () => {
    const next = !hideLogDates;
    writeHideLogDates(next);
    setHideLogDates(next);
  };

  return (
    <AnnounceProvider value={announce}>
      <div className={railOpen ? "app rail-open" : "app"} inert={loading} aria-busy={loading}>
        <JournalSearchContext.Provider value={search.controls}>
          <SidebarRail
            writtenDays={writtenDays}
            onThisDay={onThisDay}
            keywords={state.keywords}
            notebooks={notebooks}
            view={view}
            today={today}
            open={railOpen}
            onOpenJournal={onOpenJournal}
            onOpenNotebook={onOpenNotebook}
            persistError={persistError}
            storageNote={storageNote}
            folderNotes={folder}
            shownConflict={shownCopy?.copy ?? null}
            onOpenConflict={onOpenConflict}
            dataDir={dataDir}
            tallySource={tallySource}
            {...railActions}
          />
        </JournalSearchContext.Provider>
        {/* Dims the desk under an open drawer (the stylesheet shows it only then); a click on it closes the drawer. */}
        {railOpen && <div className="drawer-backdrop" aria-hidden="true" onClick={closeRail} />}
        <main className="desk" ref={desk} onFocus={onDeskFocus}>
          <header className="mast">
            <button
              type="button"
              className="ghost nav"
              aria-label={railOpen ? "Hide sidebar" : "Show sidebar"}
              aria-expanded={railOpen}
              aria-controls={RAIL_ID}
              onClick={toggleRail}
            >
              ☰
            </button>
            {year !== null ? (
              <YearMast year={year} />
            ) : view.kind === "journal" ? (
              <>
                <button type="button" className="ghost nav" aria-label="Previous day" onClick={() => stepDay(-1)}>
                  ←
                </button>
                <div className="when">
                  <p className="kicker">Journal</p>
                  <h1>
                    <time dateTime={view.date}>{dayLabel(view.date)}</time>
                    {view.date === today && <span className="today">today</span>}
                  </h1>
                  <DayWordCount source={tallySource} date={view.date} />
                </div>
                <button
                  type="button"
                  className="ghost nav"
                  aria-label="Next day"
                  disabled={view.date >= today}
                  onClick={() => stepDay(1)}
                >
                  →
                </button>
              </>
            ) : view.kind === "notebook" ? (
              <>
                <div className="when">
                  <p className="kicker">Notebook</p>
                  <h1>{view.slug}</h1>
                  <p className="hint-inline">/{view.slug}</p>
                </div>
                <label className="notebook-search-field">
                  <span className="sr-only" id="notebook-search-label">
                    Search this notebook
                  </span>
                  {/* Named by the span alone: WebKit adds the placeholder of a field held by its label. */}
                  <input
                    ref={notebookSearchField}
                    aria-labelledby="notebook-search-label"
                    type="text"
                    value={notebookQuery}
                    placeholder="Search this notebook"
                    autoComplete="off"
                    spellCheck={false}
                    onChange={(event) => setNotebookQuery(event.target.value)}
                  />
                </label>
                <button type="button" className="ghost" onClick={flipHideLogDates}>
                  {hideLogDates ? "Show log dates" : "Hide log dates"}
                </button>
                <button
                  type="button"
                  className="ghost"
                  onClick={() => flipEditing(view.slug)}
                >
                  {notebookEditing ? "Lock" : "Activate editing"}
                </button>
              </>
            ) : (
              <SearchMast query={search.query} />
            )}
            {search.canGoBack && (
              <button type="button" className="ghost" onClick={search.back}>
                Back to results
              </button>
            )}
          </header>
          {year !== null ? (
            <YearView
              key={year}
              year={year}
              tallySource={tallySource}
              writtenDays={writtenDays}
              today={today}
              shownDay={view.kind === "journal" ? view.date : null}
              onOpen={onOpenJournal}
              onClose={closeYear}
            />
          ) : shownCopy !== undefined ? (
            <ConflictView
              copy={shownCopy}
              ours={fileTextOf(state, shownCopy.path) ?? ""}
              noun={view.kind === "journal" ? "day" : "notebook"}
              onResolve={(choice) => store.resolveConflict(shownCopy.copy, choice)}
              onClose={() => setConflict(null)}
            />
          ) : view.kind === "journal" ? (
            <DayEditor
              key={view.date}
              date={view.date}
              value={dayText(state, view.date) ?? ""}
              readOnly={folder.unreadable.has(journalRelPath(view.date))}
              files={state.keywords}
              filed={state.filed}
              selection={openedSelection}
              onChange={setDayText}
              onActivate={closeRail}
              onAddKeyword={railActions.onAddKeyword}
              filedNote={filedNote}
              onOpenFiled={openFiled}
            />
          ) : view.kind === "notebook" ? (
            <NotebookView
              slug={view.slug}
              value={notebookText(state, view.slug) ?? ""}
              query={notebookQuery}
              unlocked={notebookEditing}
              hideLogDates={hideLogDates}
              selection={openedSelection}
              onChange={setNotebookBody}
              onActivate={closeRail}
              onOpenDay={(position, from) => openDayOfEntry(view.slug, position, from)}
            />
          ) : (
            <SearchView
              query={search.query}
              terms={search.terms}
              results={search.results}
              active={search.active}
              scroll={search.scroll}
              onActive={search.setActive}
              onOpen={search.onOpen}
              onKey={search.onListKey}
            />
          )}
          <p className="hint">
            {year !== null ? YEAR_HINT : view.kind === "journal" ? JOURNAL_HINT : view.kind === "notebook" ? notebookHint(notebookEditing, hideLogDates) : SEARCH_HINT}
          </p>
          {liveRegion}
        </main>
      </div>
    </AnnounceProvider>
  );
}
