#pragma once
// Small text helpers shared by the jobs and windows: price digits and
// separators, full/half width, the year completion of the site's year-less
// dates, the navi-count column, blank trimming and the memo copy rule.
#include <QDate>
#include <QString>

#include <utility>

// The digits of a price text: half-width digits are kept, full-width digits
// are kept as they are (still full width), "," and "，" are dropped, and so is
// everything else ("1,234円" -> "1234", "１，２３４" -> "１２３４").
QString DigitsOnly(const QString &text);

// Every character is one of "0123456789" (true for the empty text).
bool IsAllDigits(const QString &text);
// Every character is one of "0123456789," (true for the empty text).
bool IsDigitsAndCommas(const QString &text);

// Puts "," in front of every group of three from the right. The first
// character may be a sign ("-" or "+"), which never gets a comma after it;
// every other character counts as a digit. Texts of up to three characters
// come back unchanged.
QString WithThousandsSeparators(const QString &text);

// Half-width ASCII letters, digits, signs, the blank and half-width katakana
// to their full-width forms; a half-width kana followed by a voiced or
// semi-voiced mark becomes one full-width kana ("ｶﾞ" -> "ガ").
QString ToFullWidth(const QString &text);
// The reverse: full-width ASCII forms, the ideographic blank and full-width
// katakana to their half-width forms ("ガ" -> "ｶﾞ"). Hiragana and kanji stay.
QString ToHalfWidth(const QString &text);

// Today's date as "MM月dd日" or "yyyy年MM月dd日".
QString TodayText(bool monthDayOnly);
QString TodayText(bool monthDayOnly, const QDate &today);

// A navi posting time "M月D日 h時m分" as "yyyy/MM/dd hh:mm". The site leaves
// the year out; it is the current year when the date lies from 121 days
// before today to 120 days after it, the previous year when it lies later in
// the year and the next year when it lies earlier.
// Throws std::invalid_argument when the text is not such a time.
QString NaviDateWithYear(const QString &text);
QString NaviDateWithYear(const QString &text, const QDate &today);

// An auction end time "M月D日 h時m分" as "yyyy年MM月dd日 hh時mm分", the year
// chosen as for NaviDateWithYear. The empty text stays empty.
// Throws std::invalid_argument when the text is not such a time.
QString EndTimeWithYear(const QString &text);
QString EndTimeWithYear(const QString &text, const QDate &today);

// The navi-count column: "" or "0" -> (0, 0); "12" -> (0, 12);
// "12(3)" -> (3, 12). Returns {newCount, total}; a part that is not a number
// counts as 0.
std::pair<int, int> ParseNaviCount(const QString &text);

// Removes half-width blanks and full-width blanks "　" from both ends.
QString TrimBlanks(const QString &text);

// The text a memo copy puts on the clipboard for the selection `selection`.
// Only a selection made of digits and commas (after mapping to half width) is
// changed: to half width when `toHalfWidth`, without commas when
// `dropCommas`; any other selection is copied as it is.
QString MemoCopyText(const QString &selection, bool toHalfWidth, bool dropCommas);

// True for a full-width digit "０".."９" or the full-width comma "，".
bool IsFullWidthNumberChar(QChar c);
