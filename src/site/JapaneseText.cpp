#include "site/JapaneseText.h"

#include "core/Cp932.h"

#include <QString>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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
    // The EUC-JP rows the block conversion below takes as wholly present in
    // CP932 really are (checked once against the table above).
    bool blockRowsComplete = false;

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

        // Rows 1, 16-46 and 48-83 are complete, hiragana (row 4) up to cell
        // 83, katakana (row 5) up to cell 86, row 47 up to cell 51, the
        // full-width digits and letters of row 3 and the circled numbers,
        // Roman numerals and unit signs of row 13 are there.
        t.blockRowsComplete = true;
        for (unsigned b1 = 0xA1; b1 <= 0xFE; ++b1) {
            for (unsigned cell = 1; cell <= 94; ++cell) {
                bool known = b1 == 0xA1 || (b1 >= 0xB0 && b1 <= 0xCE) || (b1 >= 0xD0 && b1 <= 0xF3);
                known = known || (b1 == 0xA4 && cell <= 83) || (b1 == 0xA5 && cell <= 86) || (b1 == 0xCF && cell <= 51);
                known = known
                    || (b1 == 0xAD
                        && ((cell >= 1 && cell <= 30) || (cell >= 32 && cell <= 54) || (cell >= 63 && cell <= 92)));
                known = known
                    || (b1 == 0xA3
                        && ((cell >= 16 && cell <= 25) || (cell >= 33 && cell <= 58) || (cell >= 65 && cell <= 90)));
                if (known && !t.isAssigned(eucToSjis((unsigned char)b1, (unsigned char)(0xA0 + cell))))
                    t.blockRowsComplete = false;
            }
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

inline bool isAsciiWord(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Length of the run of bytes below 0x80 starting at `p`.
inline size_t asciiRun(const unsigned char *p, size_t n)
{
    size_t i = 0;
    while (i + 8 <= n && isAsciiWord(p + i))
        i += 8;
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Copies the run of bytes below 0x80 at `p` to the writer and returns its
// length. The writer needs 16 bytes of room beyond what it keeps.
inline size_t copyAscii(const unsigned char *p, size_t n, char *&out)
{
    size_t i = 0;
#ifdef __SSE2__
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
        const int high = _mm_movemask_epi8(v);
        if (high) {
            i += size_t(__builtin_ctz(unsigned(high)));
            out += i;
            return i;
        }
        i += 16;
    }
#endif
    while (i < n && p[i] < 0x80) {
        out[i] = char(p[i]);
        ++i;
    }
    out += i;
    return i;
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

// The general way for the 16 bytes from p[i] (a character boundary); the last
// character may reach beyond them.
inline void convertGeneral16(const Tables &t, const unsigned char *p, size_t n, size_t &i, Writer &w)
{
    const size_t end = i + 16;
    while (i < end) {
        if (p[i] < 0x80) {
            w.byte(p[i]);
            ++i;
        } else {
            convertEucJpUnit(t, p, n, i, w);
        }
    }
}

#ifdef __SSE2__
// Byte mask (0xFF per set bit) of the 16-bit mask `m`.
inline __m128i expandMask(unsigned m)
{
    const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i spread = _mm_set_epi64x((long long)(((m >> 8) & 0xFFu) * 0x0101010101010101ull),
                                          (long long)((m & 0xFFu) * 0x0101010101010101ull));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

// 0xFF where lo <= byte <= hi, for lo and hi in 0x81..0xFE (signed compares
// keep their order among these).
inline __m128i inByteRange(__m128i v, unsigned char lo, unsigned char hi)
{
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(char(hi + 1))));
}

// Converts the 16 bytes at `p` (starting at a character boundary) when they
// hold nothing but ASCII and JIS X 0208 characters of the complete rows:
// since these keep their length, the block is converted in place, all at
// once. Writes 16 bytes to `out` and returns how many of them are done (15
// when the last character reaches into the next block); 0 when the block
// needs the general way.
inline size_t convertEucJpBlock(const unsigned char *p, char *out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    if (!high) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
        return 16;
    }
    // Every non-ASCII byte must be 0xA1..0xFE (compared as signed bytes).
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xA0))),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xFF))));
    if (unsigned(_mm_movemask_epi8(inRange)) != high)
        return 0;
    // Runs of such bytes are runs of two-byte characters from their start:
    // the first bytes sit at an even distance from the start of their run.
    const unsigned starts = high & ~(high << 1);
    const unsigned evenRuns = high & ~(high + (starts & 0x5555u));
    unsigned first = ((evenRuns & 0x5555u) | (high & ~evenRuns & 0xAAAAu)) & 0xFFFFu;
    size_t done = 16;
    if (first & 0x8000u) {
        first &= 0x7FFFu;
        done = 15;
    }
    const unsigned second = high & ~first & (done == 16 ? 0xFFFFu : 0x7FFFu);
    if (((first << 1) & 0xFFFFu) != second)
        return 0; // a run of odd length: not EUC-JP two-byte characters
    // Only rows known to be complete in CP932.
    const __m128i next = _mm_srli_si128(v, 1);
    // Rows 1, 16-46 and 48-83: 0xA1, 0xB0..0xF3 without 0xCF.
    const __m128i fullRow = _mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xA1))),
        _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xCF))), inByteRange(v, 0xB0, 0xF3)));
    const __m128i kana = _mm_or_si128(
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xA4))),
                      _mm_cmplt_epi8(next, _mm_set1_epi8(char(0xF4)))),
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xA5))),
                      _mm_cmplt_epi8(next, _mm_set1_epi8(char(0xF7)))));
    // Row 3: full-width digits (cells 16-25) and letters (33-58, 65-90).
    const __m128i alnum = _mm_and_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xA3))),
        _mm_or_si128(_mm_or_si128(inByteRange(next, 0xB0, 0xB9), inByteRange(next, 0xC1, 0xDA)),
                     inByteRange(next, 0xE1, 0xFA)));
    // Row 47 up to cell 51; row 13: cells 1-30, 32-54 and 63-92.
    const __m128i partRow = _mm_or_si128(
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xCF))), _mm_cmplt_epi8(next, _mm_set1_epi8(char(0xD4)))),
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xAD))),
                      _mm_or_si128(_mm_or_si128(inByteRange(next, 0xA1, 0xBE), inByteRange(next, 0xC0, 0xD6)),
                                   inByteRange(next, 0xDF, 0xFC))));
    const unsigned known = unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(fullRow, kana), _mm_or_si128(alnum, partRow))));
    if ((known & first) != first)
        return 0;

    // row (of a first byte) or cell (of a second byte): byte - 0xA0, 1..94.
    const __m128i rc = _mm_sub_epi8(v, _mm_set1_epi8(char(0xA0)));
    // lead = (row + 1) / 2 + 0x80, + 0x40 past row 62
    const __m128i lead = _mm_add_epi8(
        _mm_add_epi8(_mm_avg_epu8(rc, _mm_setzero_si128()), _mm_set1_epi8(char(0x80))),
        _mm_and_si128(_mm_cmpgt_epi8(rc, _mm_set1_epi8(62)), _mm_set1_epi8(0x40)));
    // trail = cell + 0x3F (+1 past cell 63) in odd rows, cell + 0x9E in even rows
    const __m128i oddRow = _mm_cmpeq_epi8(_mm_and_si128(_mm_slli_si128(v, 1), _mm_set1_epi8(1)),
                                          _mm_set1_epi8(1));
    const __m128i trailOdd = _mm_add_epi8(
        _mm_add_epi8(rc, _mm_set1_epi8(0x3F)),
        _mm_and_si128(_mm_cmpgt_epi8(rc, _mm_set1_epi8(63)), _mm_set1_epi8(1)));
    const __m128i trailEven = _mm_add_epi8(rc, _mm_set1_epi8(char(0x9E)));
    const __m128i trail = _mm_or_si128(_mm_and_si128(oddRow, trailOdd), _mm_andnot_si128(oddRow, trailEven));

    const __m128i firstMask = expandMask(first);
    const __m128i secondMask = _mm_slli_si128(firstMask, 1); // second == first << 1
    const __m128i result = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(firstMask, lead), _mm_and_si128(secondMask, trail)),
        _mm_andnot_si128(_mm_or_si128(firstMask, secondMask), v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), result);
    return done;
}
#if defined(__GNUC__) && defined(__x86_64__)
#define TESSALY_EUC_AVX2 1

// Writes the CP932 form of the two-byte character at `p` to out[0] and out[1].
inline void writeLookedUp(const Tables &t, const unsigned char *p, char *out)
{
    const uint16_t bytes = t.eucJp[(p[0] << 8) | p[1]];
    out[0] = char(bytes & 0xFF);
    out[1] = char(bytes >> 8);
}

// Looks up every character of the block at p[i] whose first byte `first`
// marks (bit k for byte k), and the one the block before ended in when
// `carried`; the block's bytes are already copied to `out`.
inline void lookUpBlock(const Tables &t, const unsigned char *p, size_t i, char *out, uint64_t first,
                        bool carried)
{
    for (uint64_t f = first; f; f &= f - 1) {
        const unsigned k = unsigned(__builtin_ctzll(f));
        writeLookedUp(t, p + i + k, out + k);
    }
    if (carried)
        writeLookedUp(t, p + i - 1, out - 1);
}

// The general way, from the start of the character the block at p[i] starts
// in, for 16 bytes (a character may reach beyond them).
inline void generalBlock(const Tables &t, const unsigned char *p, size_t n, size_t &i, Writer &w,
                         uint64_t &carry)
{
    if (carry) {
        --i;
        --w.p;
        carry = 0;
    }
    convertGeneral16(t, p, n, i, w);
}

// Where the block converters stop: before a character the last block
// started but did not finish.
inline size_t stepBackOverCarry(size_t i, Writer &w, uint64_t carry)
{
    if (carry) {
        --i;
        --w.p;
    }
    return i;
}

// The 32-byte form of the block conversion for processors with AVX2. Blocks
// follow each other at a fixed stride, so no block waits for the one before
// it to tell where it ends: a character may straddle two blocks, and the byte
// before and after each block is read along with it.

// First bytes of two-byte characters among the bytes above 0x7F marked in
// `h`, taking each run of them as characters from its start.
inline uint64_t firstBytesOfRuns(uint64_t h)
{
    const uint64_t starts = h & ~(h << 1);
    const uint64_t evenRuns = h & ~(h + (starts & 0x5555555555555555ull));
    return (evenRuns & 0x5555555555555555ull) | (h & ~evenRuns & 0xAAAAAAAAAAAAAAAAull);
}

// Converts from p[i] on (a character boundary) in 32-byte blocks as far as
// they reach and returns where it stopped, again at a character boundary.
// Blocks holding anything but ASCII and two-byte characters go the general
// way; two-byte characters outside the known rows are looked up.
__attribute__((target("avx2"))) size_t convertEucJpAvx2(const Tables &t, const unsigned char *p, size_t n,
                                                        size_t i, Writer &w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c01 = _mm256_set1_epi8(0x01);
    const __m256i c3E = _mm256_set1_epi8(0x3E);
    const __m256i c3F = _mm256_set1_epi8(0x3F);
    const __m256i c40 = _mm256_set1_epi8(0x40);
    const __m256i c80 = _mm256_set1_epi8(char(0x80));
    const __m256i c9E = _mm256_set1_epi8(char(0x9E));
    const __m256i cA0 = _mm256_set1_epi8(char(0xA0));
    const __m256i cA1 = _mm256_set1_epi8(char(0xA1));
    const __m256i cA5 = _mm256_set1_epi8(char(0xA5));
    const __m256i cAF = _mm256_set1_epi8(char(0xAF));
    const __m256i cCF = _mm256_set1_epi8(char(0xCF));
    const __m256i cF4 = _mm256_set1_epi8(char(0xF4));
    const __m256i cFF = _mm256_set1_epi8(char(0xFF));
    // 1 when the block before ended with the first byte of a character;
    // `lookUpCarried` when that character was looked up rather than worked
    // out (the block after must then look it up again).
    uint64_t carry = 0;
    bool lookUpCarried = false;
    while (i + 33 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const uint32_t high = uint32_t(_mm256_movemask_epi8(v));
        if (!(high | carry)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(w.p), v);
            i += 32;
            w.p += 32;
            continue;
        }
        // Bit 0 stands for the byte before the block, bit k + 1 for byte k.
        const uint64_t h0 = uint64_t(high) << 1;
        const uint64_t firstNoCarry = firstBytesOfRuns(h0);
        const uint64_t firstCarry = firstBytesOfRuns(h0 | 1);
        const uint64_t h = h0 | carry;
        const uint64_t first = carry ? firstCarry : firstNoCarry;

        const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi8(v, cA0), _mm256_cmpgt_epi8(cFF, v));
        // Every byte above 0x7F is 0xA1..0xFE and the runs pair up: the block
        // holds nothing but ASCII and two-byte characters.
        if (uint32_t(_mm256_movemask_epi8(inRange)) == high && ((first << 1) & 0x1FFFFFFFFull) == (h & ~first)) {
            const uint32_t firstHere = uint32_t(first >> 1);
            bool converted = false;
            // Worked out all at once when every character is of a known row,
            // otherwise looked up one by one.
            {
                const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 1));
                // Rows 1, 16-46 and 48-83 (0xA1, 0xB0..0xF3 without 0xCF),
                // hiragana up to cell 83 and katakana up to cell 83; the
                // rest is looked up.
                const __m256i fullRow = _mm256_or_si256(
                    _mm256_cmpeq_epi8(v, cA1),
                    _mm256_andnot_si256(_mm256_cmpeq_epi8(v, cCF),
                                        _mm256_and_si256(_mm256_cmpgt_epi8(v, cAF), _mm256_cmpgt_epi8(cF4, v))));
                const __m256i kana = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v, c01), cA5),
                                                      _mm256_cmpgt_epi8(cF4, next));
                const uint32_t known = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(fullRow, kana)));
                if ((known & firstHere) == firstHere) {
                    // previous[k] = p[i + k - 1]; at the very start, the bytes of the
                    // block moved up by one across the two lanes.
                    const __m256i previous =
                        i ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i - 1))
                          : _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
                    // row (of a first byte) or cell (of a second byte): byte - 0xA0, 1..94.
                    const __m256i rc = _mm256_sub_epi8(v, cA0);
                    // lead = (row + 1) / 2 + 0x80, + 0x40 past row 62
                    const __m256i lead = _mm256_add_epi8(
                        _mm256_add_epi8(_mm256_avg_epu8(rc, zero), c80),
                        _mm256_and_si256(_mm256_cmpgt_epi8(rc, c3E), c40));
                    // trail = cell + 0x3F (+1 past cell 63) in odd rows, cell + 0x9E in even rows
                    const __m256i oddRow = _mm256_cmpeq_epi8(_mm256_and_si256(previous, c01), c01);
                    const __m256i trailOdd = _mm256_add_epi8(
                        _mm256_add_epi8(rc, c3F),
                        _mm256_and_si256(_mm256_cmpgt_epi8(rc, c3F), c01));
                    const __m256i trailEven = _mm256_add_epi8(rc, c9E);
                    const __m256i trail = _mm256_blendv_epi8(trailEven, trailOdd, oddRow);
                    // Byte k takes bit k of firstHere.
                    const __m256i spread = _mm256_shuffle_epi8(
                        _mm256_set1_epi32(int(firstHere)),
                        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                         2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
                    const __m256i bits = _mm256_set1_epi64x(0x8040201008040201ll);
                    const __m256i firstMask = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
                    // Bytes above 0x7F that are not first bytes are second bytes.
                    const __m256i result = _mm256_blendv_epi8(v, _mm256_blendv_epi8(trail, lead, firstMask), v);
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(w.p), result);
                    converted = true;
                    if (lookUpCarried)
                        writeLookedUp(t, p + i - 1, w.p - 1); // the character the block before ended in
                    lookUpCarried = false;
                }
            }
            if (!converted) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(w.p), v);
                lookUpBlock(t, p, i, w.p, firstHere, carry != 0);
                lookUpCarried = (first >> 32) != 0;
            }
            carry = first >> 32;
            i += 32;
            w.p += 32;
            continue;
        }
        generalBlock(t, p, n, i, w, carry);
        lookUpCarried = false;
    }
    return stepBackOverCarry(i, w, carry);
}

// Marks the bytes of `next` in lo..hi (0xA1..0xFE, compared as signed bytes).
__attribute__((target("avx512f,avx512bw"))) inline uint64_t cellIn512(__m512i next, unsigned char lo,
                                                                       unsigned char hi)
{
    return _mm512_cmpgt_epi8_mask(next, _mm512_set1_epi8(char(lo - 1)))
        & _mm512_cmpgt_epi8_mask(_mm512_set1_epi8(char(hi + 1)), next);
}

// The same for processors with AVX-512 (byte instructions): 64-byte blocks,
// with the byte masks held in mask registers.
__attribute__((target("avx512f,avx512bw"))) size_t convertEucJpAvx512(const Tables &t, const unsigned char *p,
                                                                      size_t n, size_t i, Writer &w)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i c01 = _mm512_set1_epi8(0x01);
    const __m512i c3E = _mm512_set1_epi8(0x3E);
    const __m512i c3F = _mm512_set1_epi8(0x3F);
    const __m512i c40 = _mm512_set1_epi8(0x40);
    const __m512i c80 = _mm512_set1_epi8(char(0x80));
    const __m512i c9E = _mm512_set1_epi8(char(0x9E));
    const __m512i cA0 = _mm512_set1_epi8(char(0xA0));
    const __m512i cA1 = _mm512_set1_epi8(char(0xA1));
    const __m512i cA5 = _mm512_set1_epi8(char(0xA5));
    const __m512i cAF = _mm512_set1_epi8(char(0xAF));
    const __m512i cCF = _mm512_set1_epi8(char(0xCF));
    const __m512i cF4 = _mm512_set1_epi8(char(0xF4));
    const __m512i cFF = _mm512_set1_epi8(char(0xFF));
    // As in the AVX2 form.
    uint64_t carry = 0;
    bool lookUpCarried = false;
    while (i + 65 <= n) {
        const __m512i v = _mm512_loadu_si512(p + i);
        const uint64_t high = _mm512_movepi8_mask(v);
        if (!(high | carry)) {
            _mm512_storeu_si512(w.p, v);
            i += 64;
            w.p += 64;
            continue;
        }
        // A carried character's second byte is byte 0; the runs of the
        // block start after it.
        const uint64_t first = firstBytesOfRuns(high & ~carry);
        const uint64_t second = high & ~first;
        const uint64_t inRange = _mm512_cmpgt_epi8_mask(v, cA0) & _mm512_cmpgt_epi8_mask(cFF, v);
        if (inRange == high && ((first << 1) | carry) == second) {
            bool converted = false;
            if (i) {
                const __m512i next = _mm512_loadu_si512(p + i + 1);
                const uint64_t fullRow = _mm512_cmpeq_epi8_mask(v, cA1)
                    | (_mm512_cmpgt_epi8_mask(v, cAF) & _mm512_cmpgt_epi8_mask(cF4, v)
                       & ~_mm512_cmpeq_epi8_mask(v, cCF));
                const uint64_t kana =
                    _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, c01), cA5) & _mm512_cmpgt_epi8_mask(cF4, next);
                uint64_t known = fullRow | kana;
                if ((known & first) != first) {
                    // Full-width digits and letters (row 3), row 47 up to cell
                    // 51, and row 13: cells 1-30, 32-54 and 63-92.
                    known |= _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xA3)))
                        & (cellIn512(next, 0xB0, 0xB9) | cellIn512(next, 0xC1, 0xDA) | cellIn512(next, 0xE1, 0xFA));
                    known |= _mm512_cmpeq_epi8_mask(v, cCF) & _mm512_cmpgt_epi8_mask(_mm512_set1_epi8(char(0xD4)), next);
                    known |= _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xAD)))
                        & (cellIn512(next, 0xA1, 0xBE) | cellIn512(next, 0xC0, 0xD6) | cellIn512(next, 0xDF, 0xFC));
                }
                if ((known & first) == first) {
                    const __m512i previous = _mm512_loadu_si512(p + i - 1);
                    const __m512i rc = _mm512_sub_epi8(v, cA0);
                    __m512i lead = _mm512_add_epi8(_mm512_avg_epu8(rc, zero), c80);
                    lead = _mm512_mask_add_epi8(lead, _mm512_cmpgt_epi8_mask(rc, c3E), lead, c40);
                    __m512i trailOdd = _mm512_add_epi8(rc, c3F);
                    trailOdd = _mm512_mask_add_epi8(trailOdd, _mm512_cmpgt_epi8_mask(rc, c3F), trailOdd, c01);
                    const __m512i trail = _mm512_mask_blend_epi8(_mm512_test_epi8_mask(previous, c01),
                                                                 _mm512_add_epi8(rc, c9E), trailOdd);
                    const __m512i result =
                        _mm512_mask_blend_epi8(first, _mm512_mask_blend_epi8(second, v, trail), lead);
                    _mm512_storeu_si512(w.p, result);
                    converted = true;
                    if (lookUpCarried)
                        writeLookedUp(t, p + i - 1, w.p - 1); // the character the block before ended in
                    lookUpCarried = false;
                }
            }
            if (!converted) {
                _mm512_storeu_si512(w.p, v);
                lookUpBlock(t, p, i, w.p, first, carry != 0);
                lookUpCarried = (first >> 63) != 0;
            }
            carry = first >> 63;
            i += 64;
            w.p += 64;
            continue;
        }
        generalBlock(t, p, n, i, w, carry);
        lookUpCarried = false;
    }
    return stepBackOverCarry(i, w, carry);
}

bool hasAvx512()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif
#endif

std::atomic<int> g_vectorLevel{3};

QByteArray convertEucJp(const QByteArray &in)
{
    const int level = g_vectorLevel.load(std::memory_order_relaxed);
    const Tables &t = tables();
    const auto *p = reinterpret_cast<const unsigned char *>(in.constData());
    const size_t n = size_t(in.size());
    QByteArray out(qsizetype(n) * 2 + 32, Qt::Uninitialized);
    Writer w{out.data()};
    size_t i = 0;
#ifdef __SSE2__
    if (t.blockRowsComplete && level >= 1) {
#ifdef TESSALY_EUC_AVX2
        if (level >= 3 && hasAvx512())
            i = convertEucJpAvx512(t, p, n, i, w);
        if (level >= 2 && hasAvx2())
            i = convertEucJpAvx2(t, p, n, i, w);
#endif
        while (i + 16 <= n) {
            const size_t done = convertEucJpBlock(p + i, w.p);
            if (done) {
                i += done;
                w.p += done;
                continue;
            }
            convertGeneral16(t, p, n, i, w);
        }
    }
#endif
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

void LimitVectorPaths(int level)
{
    g_vectorLevel.store(level, std::memory_order_relaxed);
}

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
