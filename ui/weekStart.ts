// The weekday the reader's locale starts its weeks on. Names stay English; only the order follows.

interface WeekInfo {
  firstDay: number;
}
type LocaleWithWeek = Intl.Locale & { getWeekInfo?: () => WeekInfo; weekInfo?: WeekInfo };

/** 0 for Sunday to 6 for Saturday; Monday where the engine cannot tell. */
export function localeFirstWeekday(language: string = navigator.language): number {
  try {
    const locale = new Intl.Locale(language) as LocaleWithWeek;
    const info = locale.getWeekInfo?.() ?? locale.weekInfo;
    if (info !== undefined) return info.firstDay % 7;
  } catch {
    // an unreadable language tag
  }
  return 1;
}
