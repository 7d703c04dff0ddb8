import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type FormEvent, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { compareStrings, dayLabel, fullDateLabel, isValidSlug, normalizeSlug, recentOfWrittenDays, treeOfWrittenDays, type OnThisDayLine } from "../model/index";
import { BROWSER_STORAGE_FAILED_TEXT, type FolderNotes } from "../storage/store";
import { ConflictsSection } from "./ConflictsSection";
import { folderBaseName } from "./folderBaseName";
import { JournalSearchField } from "./JournalSearchField";
import { JournalTree } from "./JournalTree";
import { KeywordList } from "./KeywordList";
import { MonthCalendar } from "./MonthCalendar";
import { breaksKeywordRule, KeywordRule, ruleAttributes } from "./KeywordRule";
import { OnThisDay } from "./OnThisDay";
import type { View } from "./view";
import type { WordTallySource } from "./wordTallySource";
import "./styles/theme.css";

export type { View } from "./view";

/**
 * Only what the rail shows of the journal, never the journal itself: typing changes none of it
 * except when a day turns blank or gets its first text, so the memoised rail skips those renders
 * and still cannot show an older journal than it is given.
 */
export interface SidebarRailProps {
  /** The written days, as `writtenDays` lists them (newest first). */
  writtenDays: readonly string[];
  /** Earlier years' days on today's date, newest first. */
  onThisDay: readonly OnThisDayLine[];
  keywords: readonly string[];
  /** The notebooks' slugs, in any order. */
  notebooks: readonly string[];
  view: View;
  today: string;
  open: boolean;
  onOpenJournal: (date: string) => void;
  onOpenNotebook: (slug: string) => void;
  onAddKeyword: (slug: string) => void;
  onRenameKeyword: (oldSlug: string, newSlug: string) => void;
  persistError: string | null;
  /** A note on the browser's storage (nearly full). */
  storageNote: string | null;
  /** Files of the folder the app could not read, and other versions kept beside a file. */
  folderNotes: FolderNotes;
  /** The conflict copy the desk shows, if any. */
  shownConflict: string | null;
  onOpenConflict: (copy: string) => void;
  dataDir: string | null;
  onChangeFolder: () => void;
  onOpenFolder: () => void;
  onExport: () => void;
  onImport: () => void;
  onRetrySave: () => void;
  /** Escape anywhere in the rail that nothing else took: back to the writing. */
  onLeave: () => void;
  /** The journal's word counts, which the calendar reads itself: typing does not render the rail. */
  tallySource: WordTallySource;
  /** Shows a year at a glance on the desk. */
  onShowYear: (year: number) => void;
}

export const RAIL_ID = "sidebar";

/** The journal's index and control panel: days, keywords, notebooks, the folder, errors, export and import. */
export const SidebarRail = memo(function SidebarRail(props: SidebarRailProps) {
  const { writtenDays, view, today, open } = props;
  const recent = useMemo(() => recentOfWrittenDays(writtenDays, today), [writtenDays, today]);
  const tree = useMemo(() => treeOfWrittenDays(writtenDays, today), [writtenDays, today]);
  const notebooks = useMemo(() => [...props.notebooks].sort(compareStrings), [props.notebooks]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    event.preventDefault();
    props.onLeave();
  };

  // The navigation landmark is the rail's one box inside the aside, which stays the element that
  // is hidden and inert while the rail is closed.
  return (
    <aside className={open ? "rail open" : "rail"} role={open ? "none" : undefined} aria-hidden={open ? undefined : true} inert={!open}>
      <nav id={RAIL_ID} className="rail-nav" aria-label="Sidebar" onKeyDown={onKeyDown}>
        <div className="rail-head">
          <p className="kicker">Tarnvale</p>
        </div>
        <JournalSearchField />

        <section className="rail-section">
          <h2>Journal</h2>
          <ul>
            {recent.map((day) => (
              <li key={day}>
                <DayItem day={day} view={view} onOpen={props.onOpenJournal}>
                  {day === today ? (
                    <>
                      Today<span>{fullDateLabel(today)}</span>
                    </>
                  ) : (
                    dayLabel(day)
                  )}
                </DayItem>
              </li>
            ))}
          </ul>
          <OnThisDay lines={props.onThisDay} shownDay={view.kind === "journal" ? view.date : null} onOpen={props.onOpenJournal} />
          <MonthCalendar
            tallySource={props.tallySource}
            writtenDays={writtenDays}
            today={today}
            shownDay={view.kind === "journal" ? view.date : null}
            live={open}
            onOpen={props.onOpenJournal}
            onShowYear={props.onShowYear}
          />
          <JournalTree tree={tree} shownDay={view.kind === "journal" ? view.date : null} today={today} onOpen={props.onOpenJournal} />
        </section>

        <KeywordsSection
          keywords={props.keywords}
          railOpen={open}
          onAddKeyword={props.onAddKeyword}
          onRenameKeyword={props.onRenameKeyword}
        />

        <section className="rail-section">
          <h2>Notebooks</h2>
          {notebooks.length === 0 ? (
            <p className="rail-empty">Notebooks appear after a registered /name is filed.</p>
          ) : (
            <ul>
              {notebooks.map((slug) => (
                <li key={slug}>
                  <button
                    type="button"
                    className={view.kind === "notebook" && view.slug === slug ? "nav-item on" : "nav-item"}
                    aria-current={view.kind === "notebook" && view.slug === slug ? "page" : undefined}
                    onClick={() => props.onOpenNotebook(slug)}
                  >
                    {slug}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>

        {/* Without a folder the journal is the browser's: its other versions come from other tabs. */}
        <ConflictsSection
          copies={props.folderNotes.conflictCopies}
          shown={props.shownConflict}
          onOpen={props.onOpenConflict}
          from={props.dataDir === null ? "tabs" : "computers"}
        />

        <section className="rail-section rail-files">
          <h2>Your files</h2>
          {props.dataDir !== null ? (
            <>
              <p className="rail-static">{folderBaseName(props.dataDir)}</p>
              <p className="rail-path">{props.dataDir}</p>
              <p className="rail-empty">Days in journals/, notebooks in notebooks/. This is not the installer folder.</p>
              <div className="rail-folder-actions">
                <button type="button" className="ghost tiny" onClick={props.onOpenFolder}>
                  Open folder
                </button>
                <button type="button" className="ghost tiny" onClick={props.onChangeFolder}>
                  Change folder
                </button>
              </div>
            </>
          ) : (
            <p className="rail-empty">
              This browser keeps pages in its own storage (IndexedDB). The desktop app saves markdown in Documents/Tarnvale.
            </p>
          )}
        </section>

        <RailFoot {...props} />
      </nav>
    </aside>
  );
});

/**
 * Errors, export and import. A retry that succeeds takes its button away: the focus it had goes
 * on to "Export markdown" rather than nowhere.
 */
function RailFoot(props: SidebarRailProps) {
  const exportButton = useRef<HTMLButtonElement>(null);
  const retried = useRef(false);
  const retry = () => {
    retried.current = true;
    props.onRetrySave();
  };
  const errorShown = props.persistError !== null || props.folderNotes.unreadable.size > 0;
  useLayoutEffect(() => {
    if (errorShown || !retried.current) return;
    retried.current = false;
    if (document.activeElement === null || document.activeElement === document.body) exportButton.current?.focus();
  }, [errorShown]);

  return (
    <div className="rail-foot">
      <FolderNotesPanel notes={props.folderNotes} onRetry={retry} />
      {props.persistError !== null && (
        <div className="rail-error" role="alert">
          <p>{props.persistError}</p>
          <button type="button" className="ghost tiny" onClick={retry}>
            Retry save
          </button>
          {props.persistError === BROWSER_STORAGE_FAILED_TEXT && <ExportNow onExport={props.onExport} />}
        </div>
      )}
      {props.storageNote !== null && (
        <div className="rail-error rail-storage-note" role="status">
          <p>{props.storageNote}</p>
          <ExportNow onExport={props.onExport} />
        </div>
      )}
      <div className="rail-actions">
        <button ref={exportButton} type="button" className="ghost" onClick={props.onExport}>
          Export markdown
        </button>
        <button type="button" className="ghost" onClick={props.onImport}>
          Import markdown
        </button>
      </div>
    </div>
  );
}

/** The export offered where the browser may not keep the journal: the way to take it out now. */
function ExportNow({ onExport }: { onExport: () => void }) {
  return (
    <button type="button" className="ghost tiny" onClick={onExport}>
      Export markdown
    </button>
  );
}

/** The system's words for the common case, a file in another text encoding, said plainly. */
function plainReason(reason: string): string {
  return reason.endsWith("(os error 84)") ? "it is not UTF-8 text" : reason;
}

/** What the shared folder holds that the app could not take in, said plainly with each file's name. */
function FolderNotesPanel({ notes, onRetry }: { notes: FolderNotes; onRetry: () => void }) {
  if (notes.unreadable.size === 0 && notes.spellings.length === 0) return null;
  return (
    <div className="rail-error rail-folder-notes" role="status">
      {[...notes.unreadable].map(([path, reason]) => (
        <p key={path}>
          {path} cannot be read ({plainReason(reason)}). The app leaves it untouched
          {notes.waiting.includes(path) ? "; changes to it wait until it can be read." : "."}
        </p>
      ))}
      {notes.spellings.map(({ used, others }) => (
        <p key={used}>
          {others.join(", ")} and {used} are spellings of one notebook. The app uses {used} and leaves{" "}
          {others.length > 1 ? "the others" : "the other"} untouched.
        </p>
      ))}
      {notes.unreadable.size > 0 && (
        <button type="button" className="ghost tiny" onClick={onRetry}>
          Retry
        </button>
      )}
    </div>
  );
}

function DayItem({ day, view, onOpen, children }: { day: string; view: View; onOpen: (day: string) => void; children: ReactNode }) {
  const shown = view.kind === "journal" && view.date === day;
  return (
    <button type="button" className={shown ? "nav-item on" : "nav-item"} aria-current={shown ? "page" : undefined} onClick={() => onOpen(day)}>
      {children}
    </button>
  );
}

interface KeywordsSectionProps {
  keywords: ReadonlyArray<string>;
  railOpen: boolean;
  onAddKeyword: (slug: string) => void;
  onRenameKeyword: (oldSlug: string, newSlug: string) => void;
}

function KeywordsSection({ keywords, railOpen, onAddKeyword, onRenameKeyword }: KeywordsSectionProps) {
  const [newKeywordText, setNewKeywordText] = useState("");
  const [renamingKeyword, setRenamingKeyword] = useState<string | null>(null);
  const [renameText, setRenameText] = useState("");

  const newKeyword = normalizeSlug(newKeywordText);
  const canAdd = isValidSlug(newKeyword) && !keywords.includes(newKeyword);

  const list = useRef<HTMLUListElement>(null);
  // The keyword whose button takes the focus back once its form has closed by Enter, Escape or
  // Cancel (a form that closed because the focus went elsewhere leaves it there).
  const [refocus, setRefocus] = useState<string | null>(null);
  const closeRename = (focusSlug?: string | null) => {
    if (focusSlug !== undefined) setRefocus(focusSlug);
    setRenamingKeyword(null);
    setRenameText("");
  };
  useLayoutEffect(() => {
    if (renamingKeyword !== null || refocus === null) return;
    setRefocus(null);
    list.current?.querySelector<HTMLElement>(`[data-slug="${refocus}"]`)?.focus();
  }, [renamingKeyword, refocus]);

  // A closed rail shows no half-finished rename when it opens again.
  useEffect(() => {
    if (!railOpen) closeRename();
  }, [railOpen]);

  const submitAdd = (event: FormEvent) => {
    event.preventDefault();
    if (!canAdd) return;
    onAddKeyword(newKeyword);
    setNewKeywordText("");
  };

  return (
    <section className="rail-section">
      <h2>Keywords</h2>
      <p className="rail-empty">{keywords.length} keywords.</p>
      <KeywordList
        keywords={keywords}
        kept={[renamingKeyword, refocus]}
        listRef={list}
        row={(slug) =>
          renamingKeyword === slug ? (
            <>
              <RenameForm slug={slug} keywords={keywords} text={renameText} onText={setRenameText} onClose={closeRename} onRename={onRenameKeyword} />
              <KeywordRule id={`edit-keyword-${slug}-rule`} broken={breaksKeywordRule(renameText)} />
            </>
          ) : (
            <button
              type="button"
              className="keyword-slug"
              data-slug={slug}
              aria-label={`Rename /${slug}`}
              onClick={() => {
                setRenamingKeyword(slug);
                setRenameText(slug);
              }}
            >
              /{slug}
            </button>
          )
        }
      />
      <form className="keyword-form" onSubmit={submitAdd}>
        <label className="sr-only" htmlFor="new-keyword">
          New keyword
        </label>
        <input
          id="new-keyword"
          {...ruleAttributes("new-keyword-rule", breaksKeywordRule(newKeywordText))}
          value={newKeywordText}
          placeholder="idea"
          autoComplete="off"
          spellCheck={false}
          onChange={(event) => setNewKeywordText(event.target.value)}
        />
        <button type="submit" className="ghost tiny" disabled={!canAdd}>
          Add
        </button>
      </form>
      <KeywordRule id="new-keyword-rule" broken={breaksKeywordRule(newKeywordText)} />
    </section>
  );
}

interface RenameFormProps {
  slug: string;
  keywords: ReadonlyArray<string>;
  text: string;
  onText: (text: string) => void;
  /** Closes the form, handing the focus to the button of the keyword named, if any. */
  onClose: (focusSlug?: string | null) => void;
  onRename: (oldSlug: string, newSlug: string) => void;
}

function RenameForm({ slug, keywords, text, onText, onClose, onRename }: RenameFormProps) {
  const input = useRef<HTMLInputElement>(null);
  const target = normalizeSlug(text);
  const acceptable = isValidSlug(target) && (target === slug || !keywords.includes(target));

  useEffect(() => {
    input.current?.focus();
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!acceptable) return;
    if (target !== slug) onRename(slug, target);
    onClose(target);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    onClose(slug);
  };

  // Focus moving between the form's own field and buttons keeps it; anywhere else ends the rename.
  const onBlur = (event: FocusEvent<HTMLFormElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    onClose();
  };

  // Where a click does not focus a button, the field would lose focus before the click lands.
  const keepFocus = (event: MouseEvent) => event.preventDefault();

  const inputId = `edit-keyword-${slug}`;
  return (
    <form className="keyword-form keyword-edit" onSubmit={submit} onBlur={onBlur}>
      <label className="sr-only" htmlFor={inputId}>
        Edit keyword
      </label>
      <input
        ref={input}
        id={inputId}
        {...ruleAttributes(`${inputId}-rule`, breaksKeywordRule(text))}
        value={text}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <button type="button" className="ghost tiny" onMouseDown={keepFocus} onClick={() => onClose(slug)}>
        Cancel
      </button>
      <button type="submit" className="ghost tiny" onMouseDown={keepFocus} disabled={!acceptable}>
        Edit
      </button>
    </form>
  );
}
