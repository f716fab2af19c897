#include "site/JapaneseText.h"

#include "core/Cp932.h"

#include <QString>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace JapaneseText {
namespace {

enum class Encoding { Unknown, Utf8, EucJp, ShiftJis, Iso2022Jp };

// "〓", written for bytes that do not decode and characters CP932 lacks.
constexpr unsigned char ReplacementLead = 0x81;
constexpr unsigned char ReplacementTrail = 0xAC;
constexpr char16_t ReplacementChar = u'\u3013';

// How much of the page the detection looks at.
constexpr int SampleSize = 64 * 1024;
constexpr int DetectorSampleSize = 16 * 1024;
constexpr int DeclaredSampleSize = 4 * 1024;
// How far into the page a <meta> declaration is looked for.
constexpr int MetaScanSize = 4096;

// ---------------------------------------------------------------------------
// Tables built once from ICU's CP932 mapping.

struct Tables
{
    // One bit per double-byte CP932 code that stands for a character.
    std::array<uint64_t, 65536 / 64> assigned{};
    // Full-width CP932 codes of the half-width katakana 0xA1..0xDF (index
    // byte - 0xA1), and of the letter with a voiced / semi-voiced sound mark
    // merged in (0 where there is no such letter in CP932).
    std::array<uint16_t, 63> kana{};
    std::array<uint16_t, 63> kanaVoiced{};
    std::array<uint16_t, 63> kanaSemiVoiced{};
    // For every two bytes b1 b2 (index b1 << 8 | b2) that form a JIS X 0208
    // character in EUC-JP: its two CP932 bytes (first byte in the low half),
    // "〓" where CP932 lacks it; 0 for every other pair of bytes.
    std::array<uint16_t, 65536> eucJp{};

    bool isAssigned(unsigned code) const { return (assigned[code >> 6] >> (code & 63)) & 1u; }
};

// CP932 code of the JIS X 0208 character at EUC-JP bytes b1 b2.
inline uint16_t eucToSjis(unsigned char b1, unsigned char b2)
{
    const unsigned row = b1 - 0xA0u;
    const unsigned cell = b2 - 0xA0u;
    const unsigned lead = ((row + 1) >> 1) + (row <= 62 ? 0x80u : 0xC0u);
    unsigned trail;
    if (row & 1)
        trail = cell + (cell <= 63 ? 0x3Fu : 0x40u);
    else
        trail = cell + 0x9Eu;
    return uint16_t((lead << 8) | trail);
}

uint16_t cp932Code(const QString &s)
{
    if (s.size() != 1 || !Cp932::canEncode(s))
        return 0;
    const QByteArray b = Cp932::fromUnicode(s);
    if (b.size() != 2)
        return 0;
    return uint16_t((uchar(b[0]) << 8) | uchar(b[1]));
}

const Tables &tables()
{
    static Tables t;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode err = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open("windows-31j", &err);
        if (U_SUCCESS(err)) {
            ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
            for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
                if (lead > 0x9F && lead < 0xE0)
                    continue;
                for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    const char in[2] = {char(lead), char(trail)};
                    UChar out[4];
                    err = U_ZERO_ERROR;
                    ucnv_reset(cnv);
                    const int32_t n = ucnv_toUChars(cnv, out, 4, in, 2, &err);
                    if (U_SUCCESS(err) && n == 1 && out[0] != 0xFFFD) {
                        const unsigned code = (lead << 8) | trail;
                        t.assigned[code >> 6] |= uint64_t(1) << (code & 63);
                    }
                }
            }
            ucnv_close(cnv);
        }
        for (unsigned b1 = 0xA1; b1 <= 0xFE; ++b1)
            for (unsigned b2 = 0xA1; b2 <= 0xFE; ++b2) {
                const uint16_t code = eucToSjis((unsigned char)b1, (unsigned char)b2);
                const uint16_t out = t.isAssigned(code) ? code : uint16_t(ReplacementLead << 8 | ReplacementTrail);
                t.eucJp[(b1 << 8) | b2] = uint16_t((out >> 8) | ((out & 0xFF) << 8));
            }

        static const char16_t fullWidth[] =
            u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
            u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
        for (int i = 0; i < 63; ++i) {
            const QString letter = QString(QChar(fullWidth[i]));
            t.kana[size_t(i)] = cp932Code(letter);
            const QString voiced = (letter + QChar(0x3099)).normalized(QString::NormalizationForm_C);
            const QString semi = (letter + QChar(0x309A)).normalized(QString::NormalizationForm_C);
            t.kanaVoiced[size_t(i)] = voiced.size() == 1 ? cp932Code(voiced) : 0;
            t.kanaSemiVoiced[size_t(i)] = semi.size() == 1 ? cp932Code(semi) : 0;
        }
    });
    return t;
}

// ---------------------------------------------------------------------------
// Output helpers.

struct Writer
{
    char *p;
    void byte(unsigned char b) { *p++ = char(b); }
    void code(uint16_t c)
    {
        *p++ = char(c >> 8);
        *p++ = char(c & 0xFF);
    }
    void replacement()
    {
        *p++ = char(ReplacementLead);
        *p++ = char(ReplacementTrail);
    }
};

// Length of the run of bytes below 0x80 starting at `p`.
inline size_t asciiRun(const unsigned char *p, size_t n)
{
    size_t i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Copies the run of bytes below 0x80 at `p` to the writer and returns its
// length.
inline size_t copyAscii(const unsigned char *p, size_t n, char *&out)
{
    const size_t run = asciiRun(p, n);
    std::memcpy(out, p, run);
    out += run;
    return run;
}

// Writes half-width katakana `k` (0xA1..0xDF) widened; `next` is the following
// half-width katakana or 0. Returns true when `next` (a sound mark) was merged.
inline bool writeKana(Writer &w, const Tables &t, unsigned char k, unsigned char next)
{
    const size_t i = size_t(k - 0xA1);
    if (next == 0xDE && t.kanaVoiced[i]) {
        w.code(t.kanaVoiced[i]);
        return true;
    }
    if (next == 0xDF && t.kanaSemiVoiced[i]) {
        w.code(t.kanaSemiVoiced[i]);
        return true;
    }
    if (t.kana[i])
        w.code(t.kana[i]);
    else
        w.replacement();
    return false;
}

// ---------------------------------------------------------------------------
// Conversion through ICU for encodings without a direct path (UTF-8,
// ISO-2022-JP) and for the rare EUC-JP three-byte characters.

struct IcuConverters
{
    UConverter *target = nullptr;
    UConverter *source = nullptr;
    QByteArray sourceName;
    ~IcuConverters()
    {
        if (target)
            ucnv_close(target);
        if (source)
            ucnv_close(source);
    }
};

UConverter *targetConverter(IcuConverters &c)
{
    if (!c.target) {
        UErrorCode err = U_ZERO_ERROR;
        c.target = ucnv_open("windows-31j", &err);
        if (U_FAILURE(err)) {
            c.target = nullptr;
            return nullptr;
        }
        ucnv_setFallback(c.target, true);
        err = U_ZERO_ERROR;
        ucnv_setSubstString(c.target, reinterpret_cast<const UChar *>(&ReplacementChar), 1, &err);
    }
    ucnv_reset(c.target);
    return c.target;
}

UConverter *sourceConverter(IcuConverters &c, const char *name)
{
    if (c.source && c.sourceName != name) {
        ucnv_close(c.source);
        c.source = nullptr;
    }
    if (!c.source) {
        UErrorCode err = U_ZERO_ERROR;
        c.source = ucnv_open(name, &err);
        if (U_FAILURE(err)) {
            c.source = nullptr;
            return nullptr;
        }
        c.sourceName = name;
        err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c.source, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    }
    ucnv_reset(c.source);
    return c.source;
}

IcuConverters &icu()
{
    // ICU converters must not be shared between threads.
    thread_local IcuConverters c;
    return c;
}

// Makes a decoded text fit CP932: half-width katakana widened (with sound
// marks merged), and the few characters whose CP932 form ICU only knows
// under their full-width twin.
void prepareForCp932(std::u16string &s)
{
    const Tables &t = tables();
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xFF61 && c <= 0xFF9F) {
            const unsigned char k = (unsigned char)(0xA1 + (c - 0xFF61));
            const char16_t next = i + 1 < s.size() ? s[i + 1] : 0;
            const unsigned char nk =
                (next == 0xFF9E || next == 0xFF9F) ? (unsigned char)(0xA1 + (next - 0xFF61)) : 0;
            char buf[2];
            Writer w{buf};
            const bool merged = writeKana(w, t, k, nk);
            out += Cp932::toUnicode(QByteArray(buf, 2)).toStdU16String();
            if (merged)
                ++i;
            continue;
        }
        switch (c) {
        case 0x00A2: out += u'\uFFE0'; break; // ¢
        case 0x00A3: out += u'\uFFE1'; break; // £
        case 0x00AC: out += u'\uFFE2'; break; // ¬
        default: out += c; break;
        }
    }
    s.swap(out);
}

QByteArray fromUtf16(std::u16string text)
{
    prepareForCp932(text);
    if (text.empty())
        return QByteArray();
    UConverter *cnv = targetConverter(icu());
    if (!cnv)
        return QByteArray();
    QByteArray out(qsizetype(text.size()) * 2 + 16, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv, out.data(), out.size(),
                                      reinterpret_cast<const UChar *>(text.data()),
                                      int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return QByteArray();
    out.resize(n);
    return out;
}

QByteArray convertWithIcu(const char *sourceName, const char *data, size_t size)
{
    UConverter *src = sourceConverter(icu(), sourceName);
    if (!src)
        return QByteArray();
    std::u16string text(size + 16, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(src, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                              data, int32_t(size), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        text.assign(size_t(n) + 16, u'\0');
        err = U_ZERO_ERROR;
        ucnv_reset(src);
        n = ucnv_toUChars(src, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), data,
                          int32_t(size), &err);
    }
    if (U_FAILURE(err))
        return QByteArray();
    text.resize(size_t(n));
    return fromUtf16(std::move(text));
}

// ---------------------------------------------------------------------------
// Direct paths: EUC-JP maps arithmetically onto CP932, Shift_JIS is CP932
// already. Both only need checking, kana widening and replacement of bytes
// that do not decode.

inline bool isEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

inline bool isSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool isSjisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
inline bool isKanaByte(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// One character (or a run of two-byte characters) at p[i], the general way.
inline void convertEucJpUnit(const Tables &t, const unsigned char *p, size_t n, size_t &i, Writer &w)
{
    const unsigned char b = p[i];
    if (i + 1 < n && t.eucJp[(b << 8) | p[i + 1]]) {
        // Runs of two-byte characters are the common case.
        uint16_t bytes;
        while (i + 1 < n && (bytes = t.eucJp[(p[i] << 8) | p[i + 1]]) != 0) {
            w.p[0] = char(bytes & 0xFF);
            w.p[1] = char(bytes >> 8);
            w.p += 2;
            i += 2;
        }
    } else if (b == 0x8E && i + 1 < n && isKanaByte(p[i + 1])) {
        const unsigned char next =
            (i + 3 < n && p[i + 2] == 0x8E && (p[i + 3] == 0xDE || p[i + 3] == 0xDF)) ? p[i + 3] : 0;
        i += writeKana(w, t, p[i + 1], next) ? 4 : 2;
    } else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
        // JIS X 0212: only a few of these exist in CP932 (IBM extensions).
        const QByteArray c = convertWithIcu("EUC-JP", reinterpret_cast<const char *>(p + i), 3);
        if (!c.isEmpty() && c.size() <= 6) {
            std::memcpy(w.p, c.constData(), size_t(c.size()));
            w.p += c.size();
        } else {
            w.replacement();
        }
        i += 3;
    } else {
        w.replacement();
        ++i;
    }
}

QByteArray convertEucJp(const QByteArray &in)
{
    const Tables &t = tables();
    const auto *p = reinterpret_cast<const unsigned char *>(in.constData());
    const size_t n = size_t(in.size());
    QByteArray out(qsizetype(n) * 2 + 16, Qt::Uninitialized);
    Writer w{out.data()};
    size_t i = 0;
    while (i < n) {
        i += copyAscii(p + i, n - i, w.p);
        if (i < n)
            convertEucJpUnit(t, p, n, i, w);
    }
    out.resize(qsizetype(w.p - out.data()));
    return out;
}

QByteArray convertShiftJis(const QByteArray &in)
{
    const Tables &t = tables();
    const auto *p = reinterpret_cast<const unsigned char *>(in.constData());
    const size_t n = size_t(in.size());
    QByteArray out(qsizetype(n) * 2 + 16, Qt::Uninitialized);
    Writer w{out.data()};
    size_t i = 0;
    while (i < n) {
        i += copyAscii(p + i, n - i, w.p);
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (isSjisLead(b) && i + 1 < n && isSjisTrail(p[i + 1])) {
            const uint16_t code = uint16_t((b << 8) | p[i + 1]);
            if (t.isAssigned(code))
                w.code(code);
            else
                w.replacement();
            i += 2;
        } else if (isKanaByte(b)) {
            const unsigned char next = (i + 1 < n && (p[i + 1] == 0xDE || p[i + 1] == 0xDF)) ? p[i + 1] : 0;
            i += writeKana(w, t, b, next) ? 2 : 1;
        } else {
            w.replacement();
            ++i;
        }
    }
    out.resize(qsizetype(w.p - out.data()));
    return out;
}

// ---------------------------------------------------------------------------
// Detection.

Encoding encodingOfName(QByteArray name)
{
    name = name.trimmed().toLower();
    if (name.isEmpty())
        return Encoding::Unknown;
    if (name == "utf-8" || name == "utf8")
        return Encoding::Utf8;
    if (name == "euc-jp" || name == "x-euc-jp" || name == "eucjp" || name == "euc_jp"
        || name == "cseucpkdfmtjapanese" || name == "eucjp-ms" || name == "eucjp-win"
        || name == "cp51932")
        return Encoding::EucJp;
    if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis"
        || name == "ms_kanji" || name == "csshiftjis" || name == "windows-31j" || name == "cp932"
        || name == "ms932" || name == "x-ms-cp932")
        return Encoding::ShiftJis;
    if (name == "iso-2022-jp" || name == "csiso2022jp" || name == "jis")
        return Encoding::Iso2022Jp;
    return Encoding::Unknown;
}

// The charset of a <meta charset> or <meta http-equiv="Content-Type"> near
// the top of the page.
QByteArray metaCharset(const QByteArray &in)
{
    const QByteArray head = in.left(MetaScanSize).toLower();
    qsizetype from = 0;
    while (true) {
        const qsizetype meta = head.indexOf("<meta", from);
        if (meta < 0)
            return QByteArray();
        qsizetype end = head.indexOf('>', meta);
        if (end < 0)
            end = head.size();
        const QByteArray tag = head.mid(meta, end - meta);
        const qsizetype cs = tag.indexOf("charset");
        if (cs >= 0) {
            qsizetype i = cs + 7;
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t'))
                ++i;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                while (i < tag.size() && (tag[i] == ' ' || tag[i] == '"' || tag[i] == '\''))
                    ++i;
                qsizetype j = i;
                while (j < tag.size() && tag[j] != '"' && tag[j] != '\'' && tag[j] != ';'
                       && tag[j] != ' ' && tag[j] != '/' && tag[j] != '>')
                    ++j;
                const QByteArray value = tag.mid(i, j - i);
                if (!value.isEmpty())
                    return value;
            }
        }
        from = end;
    }
}

// Number of byte sequences in the sample that are not valid in the encoding
// (a sequence cut off at the end of the sample is not counted).
size_t errorsAs(Encoding enc, const unsigned char *p, size_t n)
{
    size_t errors = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        switch (enc) {
        case Encoding::Utf8: {
            size_t len = 0;
            unsigned min = 0;
            if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
            else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
            else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
            if (!len) { ++errors; ++i; break; }
            if (i + len > n) { i = n; break; }
            unsigned cp = b & (0xFF >> (len + 1));
            size_t k = 1;
            for (; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80)
                    break;
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            if (k < len) {
                // One broken sequence: its lead and the continuation bytes so far.
                ++errors;
                i += k;
            } else if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                ++errors;
                i += len;
            } else {
                i += len;
            }
            break;
        }
        case Encoding::EucJp:
            if (i + 1 >= n) { i = n; break; }
            if (isEucByte(b) && isEucByte(p[i + 1])) i += 2;
            else if (b == 0x8E && isKanaByte(p[i + 1])) i += 2;
            else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) i += 3;
            else if (b == 0x8F && i + 2 >= n) i = n;
            else { ++errors; ++i; }
            break;
        case Encoding::ShiftJis:
            if (isKanaByte(b)) { ++i; break; }
            if (!isSjisLead(b)) { ++errors; ++i; break; }
            if (i + 1 >= n) { i = n; break; }
            if (isSjisTrail(p[i + 1])) i += 2;
            else { ++errors; ++i; }
            break;
        default:
            ++errors;
            ++i;
            break;
        }
    }
    return errors;
}

bool hasIso2022Escape(const QByteArray &in)
{
    qsizetype i = 0;
    while ((i = in.indexOf('\x1B', i)) >= 0 && i + 2 < in.size()) {
        const char a = in[i + 1];
        const char b = in[i + 2];
        if ((a == '$' && (b == 'B' || b == '@' || b == '(')) || (a == '(' && (b == 'J' || b == 'I')))
            return true;
        ++i;
    }
    return false;
}

// The Japanese encoding ICU's detector finds most likely among `allowed`,
// Unknown when it finds none of them.
Encoding detectWithIcu(const unsigned char *p, size_t n, const std::array<bool, 5> &allowed)
{
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector *det = ucsdet_open(&err);
    if (U_FAILURE(err))
        return Encoding::Unknown;
    ucsdet_enableInputFilter(det, true);
    ucsdet_setText(det, reinterpret_cast<const char *>(p), int32_t(std::min<size_t>(n, DetectorSampleSize)), &err);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(det, &count, &err);
    Encoding found = Encoding::Unknown;
    for (int32_t m = 0; U_SUCCESS(err) && m < count && found == Encoding::Unknown; ++m) {
        UErrorCode e = U_ZERO_ERROR;
        const char *name = ucsdet_getName(matches[m], &e);
        if (U_FAILURE(e) || !name)
            continue;
        const Encoding enc = encodingOfName(name);
        if (enc != Encoding::Unknown && allowed[size_t(enc)])
            found = enc;
    }
    ucsdet_close(det);
    return found;
}

Encoding detect(const QByteArray &in, const QByteArray &charsetHint, size_t firstHigh)
{
    // Look at the page from its first non-ASCII byte on: the markup before it
    // tells nothing.
    const auto *all = reinterpret_cast<const unsigned char *>(in.constData());
    const size_t start = firstHigh > 64 ? firstHigh - 64 : 0;
    const unsigned char *p = all + start;
    const size_t n = std::min<size_t>(size_t(in.size()) - start, SampleSize);

    // A declared encoding wins when the bytes agree with it (a stray broken
    // byte, or one in a hundred, is allowed).
    const Encoding declared[2] = {encodingOfName(charsetOfContentType(charsetHint)),
                                  encodingOfName(metaCharset(in))};
    const size_t checked = std::min<size_t>(n, DeclaredSampleSize);
    size_t highBytes = 0;
    for (size_t i = 0; i < checked; ++i)
        highBytes += p[i] >= 0x80;
    for (Encoding enc : declared) {
        if (enc == Encoding::Unknown || enc == Encoding::Iso2022Jp)
            continue;
        if (errorsAs(enc, p, checked) <= std::max<size_t>(1, highBytes / 100))
            return enc;
    }

    // Otherwise the candidates are the encodings the bytes are valid in; the
    // detector decides between them.
    std::array<bool, 5> valid{};
    size_t fewest = SIZE_MAX;
    Encoding leastBroken = Encoding::EucJp;
    int validCount = 0;
    for (Encoding enc : {Encoding::Utf8, Encoding::EucJp, Encoding::ShiftJis}) {
        const size_t errors = errorsAs(enc, p, n);
        if (errors == 0) {
            valid[size_t(enc)] = true;
            ++validCount;
        }
        if (errors < fewest) {
            fewest = errors;
            leastBroken = enc;
        }
    }
    if (validCount == 1)
        for (Encoding enc : {Encoding::Utf8, Encoding::EucJp, Encoding::ShiftJis})
            if (valid[size_t(enc)])
                return enc;
    if (validCount == 0)
        valid = {false, true, true, true, false};
    const Encoding guess = detectWithIcu(p, n, valid);
    if (guess != Encoding::Unknown)
        return guess;
    if (validCount > 0) {
        for (Encoding enc : {Encoding::Utf8, Encoding::EucJp, Encoding::ShiftJis})
            if (valid[size_t(enc)])
                return enc;
    }
    return leastBroken;
}

size_t firstHighByte(const QByteArray &in)
{
    const auto *p = reinterpret_cast<const unsigned char *>(in.constData());
    return asciiRun(p, size_t(in.size()));
}

} // namespace

QByteArray charsetOfContentType(const QByteArray &contentType)
{
    const QByteArray lower = contentType.trimmed().toLower();
    const qsizetype at = lower.indexOf("charset");
    if (at < 0)
        return lower.contains('/') || lower.contains(';') ? QByteArray() : lower;
    qsizetype i = at + 7;
    while (i < lower.size() && lower[i] == ' ')
        ++i;
    if (i >= lower.size() || lower[i] != '=')
        return QByteArray();
    ++i;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\''))
        ++i;
    qsizetype j = i;
    while (j < lower.size() && lower[j] != '"' && lower[j] != '\'' && lower[j] != ';' && lower[j] != ' ')
        ++j;
    return lower.mid(i, j - i);
}

QByteArray toCp932(const QByteArray &in, const QByteArray &charsetHint)
{
    if (in.isEmpty())
        return QByteArray();
    if (in.startsWith("\xEF\xBB\xBF"))
        return convertWithIcu("UTF-8", in.constData() + 3, size_t(in.size()) - 3);
    const size_t firstHigh = firstHighByte(in);
    if (firstHigh >= size_t(in.size())) {
        // Seven-bit text: either ISO-2022-JP or plain ASCII, which is CP932 as is.
        if (hasIso2022Escape(in))
            return convertWithIcu("ISO-2022-JP", in.constData(), size_t(in.size()));
        return in;
    }
    switch (detect(in, charsetHint, firstHigh)) {
    case Encoding::Utf8:
        return convertWithIcu("UTF-8", in.constData(), size_t(in.size()));
    case Encoding::ShiftJis:
        return convertShiftJis(in);
    case Encoding::EucJp:
    default:
        return convertEucJp(in);
    }
}

} // namespace JapaneseText
