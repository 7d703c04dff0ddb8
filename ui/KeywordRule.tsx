// What a keyword name must be, said under a keyword field whose text cannot be one.
import { isBlank, isValidSlug, normalizeSlug } from "../model/index";

export const KEYWORD_RULE = "A keyword starts with a letter and holds letters (a–z), digits and single hyphens between them, up to 48 characters.";

/** Whether a field's text breaks the rule: an empty field says nothing yet. */
export function breaksKeywordRule(text: string): boolean {
  return !isBlank(text) && !isValidSlug(normalizeSlug(text));
}

/** The field's attributes that point at the rule while it is broken. */
export function ruleAttributes(id: string, broken: boolean) {
  return broken ? { "aria-invalid": true, "aria-describedby": id } : {};
}

export function KeywordRule({ id, broken }: { id: string; broken: boolean }) {
  return broken ? (
    <p id={id} className="keyword-rule">
      {KEYWORD_RULE}
    </p>
  ) : null;
}
