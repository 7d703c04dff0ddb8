// The journal folder's layout and its mapping to and from a journal state.
export {
  JOURNALS_DIR,
  NOTEBOOKS_DIR,
  SIDECAR_NAME,
  folderDecision,
  isJournalFilePath,
  isReservedWindowsStem,
  journalRelPath,
  looksLikeJournalTree,
  normalizeNewlines,
  notebookRelPath,
  posixPath,
  samePath,
  type FolderDecision,
} from "./folderPaths";
export { type Sidecar, type SidecarStatus } from "./sidecar";
export {
  dayOfPath,
  fileTextOf,
  filesToState,
  parseSidecar,
  stateToFiles,
  withFileOf,
  withFileText,
  withSidecarLists,
  type LoadedFolder,
} from "./fileMapping";
export { diffFiles, type DiffOptions, type FileDiff } from "./fileDiff";
