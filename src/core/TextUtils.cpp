#include "core/TextUtils.h"

#include <QHash>

#include <cstdlib>
#include <stdexcept>

namespace {

const QChar kFullComma(0xFF0C);     // "，"
const QChar kFullZero(0xFF10);      // "０"
const QChar kFullNine(0xFF19);      // "９"
const QChar kIdeographicBlank(0x3000);

// Half-width katakana and their full-width forms, position by position.
const char16_t kHalfKana[] =
    u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
const char16_t kFullKana[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// Half-width kana that take a voiced mark "ﾞ", and the voiced full-width kana.
// "ﾜﾞ" and "ｦﾞ" are left as two characters: their one-character forms have no
// CP932 code, and every text of the program ends up in CP932.
const char16_t kVoicedBase[] = u"ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎｳ";
const char16_t kVoicedFull[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ";
// Half-width kana that take a semi-voiced mark "ﾟ", and the results.
const char16_t kSemiVoicedBase[] = u"ﾊﾋﾌﾍﾎ";
const char16_t kSemiVoicedFull[] = u"パピプペポ";

const QChar kHalfVoicedMark(0xFF9E);
const QChar kHalfSemiVoicedMark(0xFF9F);

struct WidthTables
{
    QHash<char16_t, char16_t> halfToFull;          // one kana to one kana
    QHash<char16_t, char16_t> voiced;              // base -> voiced full form
    QHash<char16_t, char16_t> semiVoiced;          // base -> semi-voiced full form
    QHash<char16_t, QString> fullToHalf;           // full kana -> one or two half chars
};

template <size_t N, size_t M>
void pairUp(const char16_t (&from)[N], const char16_t (&to)[M], QHash<char16_t, char16_t> &map)
{
    static_assert(N == M, "mapping rows must have the same length");
    for (size_t i = 0; i + 1 < N; ++i)
        map.insert(from[i], to[i]);
}

const WidthTables &tables()
{
    static const WidthTables t = [] {
        WidthTables w;
        pairUp(kHalfKana, kFullKana, w.halfToFull);
        pairUp(kVoicedBase, kVoicedFull, w.voiced);
        pairUp(kSemiVoicedBase, kSemiVoicedFull, w.semiVoiced);
        for (auto it = w.halfToFull.cbegin(); it != w.halfToFull.cend(); ++it)
            w.fullToHalf.insert(it.value(), QString(QChar(it.key())));
        for (auto it = w.voiced.cbegin(); it != w.voiced.cend(); ++it)
            w.fullToHalf.insert(it.value(), QString(QChar(it.key())) + kHalfVoicedMark);
        for (auto it = w.semiVoiced.cbegin(); it != w.semiVoiced.cend(); ++it)
            w.fullToHalf.insert(it.value(), QString(QChar(it.key())) + kHalfSemiVoicedMark);
        // Voiced kana that only exist as one character in full width.
        w.fullToHalf.insert(u'ヷ', QStringLiteral(u"ﾜﾞ"));
        w.fullToHalf.insert(u'ヺ', QStringLiteral(u"ｦﾞ"));
        return w;
    }();
    return t;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == kIdeographicBlank; }

struct MonthDayTime
{
    int month, day, hour, minute;
};

// Reads "M月D日 h時m分": with "月" read as "/", "時" as ":", and "日" and "分"
// left out wherever they stand, the text must be "M/D h:m" with one or two
// ASCII digits each, ASCII white space around, before the day and the minute,
// and at least one between the date and the time.
class SiteTimeReader
{
public:
    explicit SiteTimeReader(const QString &text) : m_p(reinterpret_cast<const char16_t *>(text.utf16())), m_n(text.size()) {}

    // The next character as read, -1 at the end.
    int peek()
    {
        while (m_i < m_n) {
            const char16_t c = m_p[m_i];
            if (c == u'日' || c == u'分') {
                ++m_i;
                continue;
            }
            if (c == u'月')
                return '/';
            if (c == u'時')
                return ':';
            return c;
        }
        return -1;
    }
    void skip() { ++m_i; }

    static bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    int spaces()
    {
        int count = 0;
        while (isSpace(peek())) {
            skip();
            ++count;
        }
        return count;
    }
    // One or two digits; -1 for none or more than two.
    int number()
    {
        int value = 0;
        int digits = 0;
        for (int c = peek(); c >= '0' && c <= '9'; c = peek()) {
            value = value * 10 + (c - '0');
            ++digits;
            skip();
        }
        return digits >= 1 && digits <= 2 ? value : -1;
    }
    bool take(int c)
    {
        if (peek() != c)
            return false;
        skip();
        return true;
    }

private:
    const char16_t *m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
};

MonthDayTime parseSiteTime(const QString &text)
{
    SiteTimeReader in(text);
    MonthDayTime r{};
    in.spaces();
    // The site pads day, hour and minute with a blank ("12月 3日 21時 5分").
    bool ok = (r.month = in.number()) >= 0 && in.take('/') && (in.spaces(), (r.day = in.number()) >= 0);
    ok = ok && in.spaces() > 0 && (r.hour = in.number()) >= 0 && in.take(':')
        && (in.spaces(), (r.minute = in.number()) >= 0);
    ok = ok && (in.spaces(), in.peek() < 0);
    if (!ok || r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour > 23 || r.minute > 59)
        throw std::invalid_argument("not a month/day hour:minute: " + text.toStdString());
    return r;
}

// The year of a year-less month and day seen on `today`: the current year
// when the date lies from 121 days before today to 120 days after it, the
// previous year when it lies later, the next year when it lies earlier. A 29
// February that the rule would put in a common year goes to the nearest leap
// year next to it instead; with none, the text is no date.
QDate completeYear(const MonthDayTime &t, const QDate &today, const QString &text)
{
    const int year = today.year();
    // The rule compares month and day only: a 29 February is measured in this
    // year as if it existed (the day after 28 February).
    const QDate here = QDate(year, t.month, 1).addDays(t.day - 1);
    const qint64 diff = today.daysTo(here);
    int chosen = year;
    if (diff >= 121)
        chosen = year - 1;
    else if (diff < -121)
        chosen = year + 1;
    const QDate d(chosen, t.month, t.day);
    if (d.isValid())
        return d;
    QDate nearest;
    for (int y : {year - 1, year, year + 1}) {
        const QDate c(y, t.month, t.day);
        if (c.isValid() && (!nearest.isValid() || std::abs(today.daysTo(c)) < std::abs(today.daysTo(nearest))))
            nearest = c;
    }
    if (!nearest.isValid())
        throw std::invalid_argument("not a valid date: " + text.toStdString());
    return nearest;
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString four(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

int numberOrZero(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString DigitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= kFullZero && c <= kFullNine))
            out.append(c);
    }
    return out;
}

bool IsAllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool IsDigitsAndCommas(const QString &text)
{
    for (const QChar c : text) {
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char(','))
            return false;
    }
    return true;
}

QString WithThousandsSeparators(const QString &text)
{
    if (text.size() <= 3)
        return text;
    // The first character stays in front; the rest is grouped in threes from
    // the right, with a comma after the first character too when the rest
    // divides into whole groups and the first character is no sign.
    const QChar first = text.at(0);
    const qsizetype rest = text.size() - 1;
    const bool sign = first == QLatin1Char('-') || first == QLatin1Char('+');
    QString grouped;
    grouped.reserve(text.size() + rest / 3 + 1);
    grouped.append(first);
    if (rest % 3 == 0 && !sign)
        grouped.append(QLatin1Char(','));
    const qsizetype lead = rest % 3 == 0 ? 3 : rest % 3;
    grouped.append(QStringView(text).mid(1, lead));
    for (qsizetype at = 1 + lead; at < text.size(); at += 3) {
        grouped.append(QLatin1Char(','));
        grouped.append(QStringView(text).mid(at, 3));
    }
    return grouped;
}

QString ToFullWidth(const QString &text)
{
    const WidthTables &t = tables();
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u' ') {
            out.append(kIdeographicBlank);
        } else if (c >= 0x21 && c <= 0x7E) {
            out.append(QChar(char16_t(c - 0x21 + 0xFF01)));
        } else if (t.halfToFull.contains(c)) {
            const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
            if (next == kHalfVoicedMark.unicode() && t.voiced.contains(c)) {
                out.append(QChar(t.voiced.value(c)));
                ++i;
            } else if (next == kHalfSemiVoicedMark.unicode() && t.semiVoiced.contains(c)) {
                out.append(QChar(t.semiVoiced.value(c)));
                ++i;
            } else {
                out.append(QChar(t.halfToFull.value(c)));
            }
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

QString ToHalfWidth(const QString &text)
{
    const WidthTables &t = tables();
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == kIdeographicBlank.unicode()) {
            out.append(QLatin1Char(' '));
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            out.append(QChar(char16_t(c - 0xFF01 + 0x21)));
        } else {
            const auto it = t.fullToHalf.constFind(c);
            if (it != t.fullToHalf.cend())
                out.append(it.value());
            else
                out.append(qc);
        }
    }
    return out;
}

QString TodayText(bool monthDayOnly)
{
    return TodayText(monthDayOnly, QDate::currentDate());
}

QString TodayText(bool monthDayOnly, const QDate &today)
{
    const QString md = two(today.month()) + QStringLiteral("月") + two(today.day()) + QStringLiteral("日");
    if (monthDayOnly)
        return md;
    return four(today.year()) + QStringLiteral("年") + md;
}

QString NaviDateWithYear(const QString &text)
{
    return NaviDateWithYear(text, QDate::currentDate());
}

QString NaviDateWithYear(const QString &text, const QDate &today)
{
    const MonthDayTime t = parseSiteTime(text);
    const QDate d = completeYear(t, today, text);
    return four(d.year()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + two(d.day())
           + QLatin1Char(' ') + two(t.hour) + QLatin1Char(':') + two(t.minute);
}

QString EndTimeWithYear(const QString &text)
{
    return EndTimeWithYear(text, QDate::currentDate());
}

QString EndTimeWithYear(const QString &text, const QDate &today)
{
    if (text.isEmpty())
        return QString();
    const MonthDayTime t = parseSiteTime(text);
    const QDate d = completeYear(t, today, text);
    if (d.year() < 1000 || d.year() > 9999)
        throw std::invalid_argument("not a four-digit year: " + text.toStdString());
    // "YYYY年MM月DD日 HH時MM分", written in place: this runs for every row a
    // list download merges.
    char16_t out[18];
    auto put2 = [&out](int at, int n) {
        out[at] = char16_t(u'0' + n / 10);
        out[at + 1] = char16_t(u'0' + n % 10);
    };
    put2(0, d.year() / 100);
    put2(2, d.year() % 100);
    out[4] = u'年';
    put2(5, d.month());
    out[7] = u'月';
    put2(8, d.day());
    out[10] = u'日';
    out[11] = u' ';
    put2(12, t.hour);
    out[14] = u'時';
    put2(15, t.minute);
    out[17] = u'分';
    return QString(reinterpret_cast<const QChar *>(out), 18);
}

std::pair<int, int> ParseNaviCount(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return {0, 0};
    const int open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return {0, numberOrZero(text)};
    int close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        close = text.size();
    return {numberOrZero(text.mid(open + 1, close - open - 1)), numberOrZero(text.left(open))};
}

QString TrimBlanks(const QString &text)
{
    int start = 0;
    int end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString MemoCopyText(const QString &selection, bool toHalfWidth, bool dropCommas)
{
    const QString half = ToHalfWidth(selection);
    if (!IsDigitsAndCommas(half))
        return selection;
    if (toHalfWidth && dropCommas)
        return DigitsOnly(half);
    if (toHalfWidth)
        return half;
    if (dropCommas)
        return DigitsOnly(selection);
    return selection;
}

bool IsFullWidthNumberChar(QChar c)
{
    return (c >= kFullZero && c <= kFullNine) || c == kFullComma;
}
