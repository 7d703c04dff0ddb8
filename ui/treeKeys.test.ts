import { describe, expect, it } from "vitest";
import { treeOfWrittenDays } from "../model/index";
import { treeKeyAction, visibleRows } from "./treeKeys";

// 2025: March (two days), January (one day); 2024: December (one day).
const tree = treeOfWrittenDays(["2025-03-04", "2025-03-01", "2025-01-10", "2024-12-31"], "2025-03-04");

describe("visibleRows", () => {
  it.each([
    ["all closed: the years", [], ["2025", "2024"]],
    ["a year open: its months", ["2025"], ["2025", "2025-03", "2025-01", "2024"]],
    ["a month open: its days", ["2025", "2025-03"], ["2025", "2025-03", "2025-03-04", "2025-03-01", "2025-01", "2024"]],
    ["an open month under a closed year stays hidden", ["2025-03"], ["2025", "2024"]],
  ])("%s", (_, open, keys) => {
    expect(visibleRows(tree, new Set(open)).map((row) => row.key)).toEqual(keys);
  });
});

describe("treeKeyAction", () => {
  const rows = visibleRows(tree, new Set(["2025", "2025-03"]));
  it.each([
    ["2025", "ArrowDown", { kind: "focus", key: "2025-03" }],
    ["2025-03-01", "ArrowDown", { kind: "focus", key: "2025-01" }],
    ["2024", "ArrowDown", null],
    ["2025", "ArrowUp", null],
    ["2025-01", "ArrowUp", { kind: "focus", key: "2025-03-01" }],
    ["2025-03-01", "Home", { kind: "focus", key: "2025" }],
    ["2025", "End", { kind: "focus", key: "2024" }],
    // Right opens a closed node, enters an open one, and does nothing on a day.
    ["2024", "ArrowRight", { kind: "expand", key: "2024" }],
    ["2025-03", "ArrowRight", { kind: "focus", key: "2025-03-04" }],
    ["2025-03-04", "ArrowRight", null],
    // Left closes an open node, goes up from a closed one or a day, and stops at the top.
    ["2025-03", "ArrowLeft", { kind: "collapse", key: "2025-03" }],
    ["2025-01", "ArrowLeft", { kind: "focus", key: "2025" }],
    ["2025-03-04", "ArrowLeft", { kind: "focus", key: "2025-03" }],
    ["2024", "ArrowLeft", null],
    ["2025-03-04", "Enter", { kind: "open", day: "2025-03-04" }],
    ["2025-03-01", " ", { kind: "open", day: "2025-03-01" }],
    ["2025-01", "Enter", { kind: "expand", key: "2025-01" }],
    ["2025-03", " ", { kind: "collapse", key: "2025-03" }],
    ["2025-03-04", "a", null],
    ["1999", "ArrowDown", null],
  ])("%s %j", (current, key, action) => {
    expect(treeKeyAction(rows, current, key)).toEqual(action);
  });
});
