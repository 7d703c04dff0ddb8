/** The folder's own name from its path; a path of separators only is shown as it is. */
export function folderBaseName(path: string): string {
  const parts = path.replace(/[\\/]+$/, "").split(/[\\/]/);
  const last = parts[parts.length - 1];
  return last === undefined || last === "" ? path : last;
}
