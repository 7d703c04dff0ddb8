/** "1 word", "312 words", "12,400 words". */
export function wordsText(words: number): string {
  return `${words.toLocaleString("en-US")} ${words === 1 ? "word" : "words"}`;
}

/** "1 day", "412 days". */
export function daysText(days: number): string {
  return `${days.toLocaleString("en-US")} ${days === 1 ? "day" : "days"}`;
}
