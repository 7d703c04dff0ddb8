// How a failure reads to the user: an error raised in the page by its own message, anything
// else (a host command rejects with its plain error text) by the caller's fixed text.
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== "" ? failure.message : fallback;
}
