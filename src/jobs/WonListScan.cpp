#include "jobs/WonListScan.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace WonList {
namespace {

constexpr size_t npos = std::string_view::npos;

// Markers of the won-list pages, as CP932 bytes.
constexpr std::string_view NoWonAuctions =
    "\x97\x8E\x8E\x44\x82\xB5\x82\xBD\x83\x49\x81\x5B\x83\x4E\x83\x56\x83\x87\x83\x93"
    "\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"; // 落札したオークションはありません
constexpr std::string_view CountLine = "\x8C\x8F\x92\x86"; // 件中
constexpr std::string_view Yen = "\x89\x7E";               // 円
constexpr std::string_view DelimiterStart = "<!-- DELIMITER START -->";
constexpr std::string_view Listing = "LISTING";

constexpr int CheckboxLineLimit = 100;
constexpr int UrlLineLimit = 30;
constexpr int PriceLineLimit = 45;
constexpr int EndTimeLineLimit = 30;
constexpr int SellerLineLimit = 30;
constexpr int NoLimit = INT_MAX;

// ---------------------------------------------------------------------------
// Searching many bytes: a vector of positions at a time, the places where the
// first and the last byte of the needle both match are compared in full. The
// lines passed on the way are counted afterwards, and only where they could
// matter: fewer bytes than the limit cannot hold that many line feeds.

// The first `c` in s[from, n), npos when none. Lines are short: no library
// call for them.
[[gnu::always_inline]] inline size_t byteAt(const char *s, size_t from, size_t n, char c)
{
    size_t i = from;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v))))
            return i + unsigned(__builtin_ctz(m));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == c)
            return i;
    }
    return npos;
}

// The last `c` in s[0, n), npos when none.
[[gnu::always_inline]] inline size_t lastByteAt(const char *s, size_t n, char c)
{
    size_t i = n;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi8(c);
    for (; i >= 16; i -= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i - 16));
        if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v))))
            return i - 16 + 31 - unsigned(__builtin_clz(m));
    }
#endif
    while (i > 0) {
        if (s[--i] == c)
            return i;
    }
    return npos;
}

// A marker, and optionally the same marker in capitals (`upper`; the first
// and last byte of `needle` are lower-case letters then).
struct Needle
{
    std::string_view needle; // not empty
    std::string_view upper;
};

template <typename Word>
[[gnu::always_inline]] inline bool sameEnds(const char *a, const char *b, size_t k)
{
    // two words, the second one ending with the last byte (they may overlap)
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + k - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + k - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Needles are short: compared in place rather than by a library call, a few
// bytes at once without touching any byte past a[k - 1].
[[gnu::always_inline]] inline bool sameBytes(const char *a, const char *b, size_t k)
{
    if (k >= 8 && k <= 16)
        return sameEnds<uint64_t>(a, b, k);
    if (k >= 4 && k < 8)
        return sameEnds<uint32_t>(a, b, k);
    if (k >= 2 && k < 4)
        return sameEnds<uint16_t>(a, b, k);
    for (size_t j = 0; j < k; ++j) {
        if (a[j] != b[j])
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool matchesAt(const char *at, const Needle &n)
{
    const size_t k = n.needle.size();
    if (sameBytes(at, n.needle.data(), k))
        return true;
    return !n.upper.empty() && sameBytes(at, n.upper.data(), k);
}

// The first candidate in `candidates` (bit i: position i + at) that holds the
// needle; npos when none. The candidates match the needle's first and last
// byte already (without `upper`: exactly).
[[gnu::always_inline]] inline size_t firstMatch(const char *p, size_t at, unsigned candidates, const Needle &n)
{
    const size_t k = n.needle.size();
    for (; candidates; candidates &= candidates - 1) {
        const unsigned bit = unsigned(__builtin_ctz(candidates));
        if (n.upper.empty() ? k < 3 || sameBytes(p + at + bit + 1, n.needle.data() + 1, k - 2)
                            : matchesAt(p + at + bit, n))
            return at + bit;
    }
    return npos;
}

// The vector loops look at every start from which a whole vector (and the
// needle's tail) fits; what is left is looked at by one more vector that ends
// at the last possible start, overlapping what was seen (those positions
// masked out). They need the range to hold one vector at least.
#ifdef __SSE2__
size_t findSse2(const char *p, size_t from, size_t to, const Needle &n)
{
    const size_t k = n.needle.size();
    const __m128i foldBits = _mm_set1_epi8(n.upper.empty() ? 0 : 0x20);
    const __m128i first = _mm_set1_epi8(n.needle[0]);
    const __m128i last = _mm_set1_epi8(n.needle[k - 1]);
    auto candidates = [&](size_t i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k - 1));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, foldBits), first),
                                                        _mm_cmpeq_epi8(_mm_or_si128(b, foldBits), last))));
    };
    size_t i = from;
    for (; i + k - 1 + 16 <= to; i += 16) {
        if (const unsigned c = candidates(i)) {
            const size_t at = firstMatch(p, i, c, n);
            if (at != npos)
                return at;
        }
    }
    const size_t j = to - (k - 1) - 16;
    if (i > j) {
        const unsigned seen = (1u << (i - j)) - 1;
        return firstMatch(p, j, candidates(j) & ~seen, n);
    }
    return npos;
}

// Line feeds in p[from, to).
size_t countFeedsSse2(const char *p, size_t from, size_t to)
{
    const __m128i lf = _mm_set1_epi8('\n');
    size_t count = 0;
    size_t i = from;
    for (; i + 16 <= to; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        count += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, lf)))));
    }
    for (; i < to; ++i)
        count += p[i] == '\n';
    return count;
}
#endif

size_t find(const char *p, size_t from, size_t to, const Needle &n);

#if defined(__x86_64__) && defined(__GNUC__)
#define WONLIST_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")

// `Fold`: the needle in capitals counts too (see Needle).
template <bool Fold>
[[gnu::always_inline]] inline unsigned candidatesAvx2(const char *p, size_t i, size_t k, __m256i first, __m256i last)
{
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + k - 1));
    if (Fold) {
        const __m256i foldBits = _mm256_set1_epi8(0x20);
        a = _mm256_or_si256(a, foldBits);
        b = _mm256_or_si256(b, foldBits);
    }
    return unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
}

template <bool Fold>
size_t findAvx2(const char *p, size_t from, size_t to, const Needle &n)
{
    const size_t k = n.needle.size();
    const __m256i first = _mm256_set1_epi8(n.needle[0]);
    const __m256i last = _mm256_set1_epi8(n.needle[k - 1]);
    size_t i = from;
    // two vectors a turn while both fit: one test for both
    for (; i + k - 1 + 64 <= to; i += 64) {
        const unsigned c0 = candidatesAvx2<Fold>(p, i, k, first, last);
        const unsigned c1 = candidatesAvx2<Fold>(p, i + 32, k, first, last);
        if (c0 | c1) {
            size_t at = firstMatch(p, i, c0, n);
            if (at == npos)
                at = firstMatch(p, i + 32, c1, n);
            if (at != npos)
                return at;
        }
    }
    for (; i + k - 1 + 32 <= to; i += 32) {
        if (const unsigned c = candidatesAvx2<Fold>(p, i, k, first, last)) {
            const size_t at = firstMatch(p, i, c, n);
            if (at != npos)
                return at;
        }
    }
    const size_t j = to - (k - 1) - 32;
    if (i > j) {
        const unsigned seen = unsigned((1ull << (i - j)) - 1);
        return firstMatch(p, j, candidatesAvx2<Fold>(p, j, k, first, last) & ~seen, n);
    }
    return npos;
}

size_t findAvx2(const char *p, size_t from, size_t to, const Needle &n)
{
    return n.upper.empty() ? findAvx2<false>(p, from, to, n) : findAvx2<true>(p, from, to, n);
}

// The first line feed in p[from, to), npos when none.
size_t feedAfterAvx2(const char *p, size_t from, size_t to)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    size_t i = from;
    for (; i + 32 <= to; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        if (const unsigned feeds = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf))))
            return i + unsigned(__builtin_ctz(feeds));
    }
    for (; i < to; ++i) {
        if (p[i] == '\n')
            return i;
    }
    return npos;
}

// The first place of the needle in p[from, to) with the start of its line
// (not before `from`) and, where already seen, its end (else npos; the line
// feed is looked for up to `end`). False when the needle is not there.
template <bool Fold>
bool locateAvx2(const char *p, size_t from, size_t to, size_t end, const Needle &n, size_t *at, size_t *lineStart,
                size_t *lineEnd)
{
    const size_t k = n.needle.size();
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i first = _mm256_set1_epi8(n.needle[0]);
    const __m256i last = _mm256_set1_epi8(n.needle[k - 1]);
    size_t lastFeed = npos;
    size_t i = from;
    for (; i + k - 1 + 32 <= to; i += 32) {
        const unsigned candidates = candidatesAvx2<Fold>(p, i, k, first, last);
        const unsigned feeds = unsigned(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)), lf)));
        if (candidates) {
            const size_t hit = firstMatch(p, i, candidates, n);
            if (hit != npos) {
                const unsigned bit = unsigned(hit - i);
                const unsigned before = feeds & ((1u << bit) - 1);
                if (before)
                    lastFeed = i + 31 - unsigned(__builtin_clz(before));
                const unsigned after = feeds >> bit; // the needle holds no line feed
                *at = hit;
                *lineStart = lastFeed == npos ? from : lastFeed + 1;
                *lineEnd = after ? hit + unsigned(__builtin_ctz(after)) : feedAfterAvx2(p, i + 32, end);
                if (*lineEnd == npos)
                    *lineEnd = end;
                return true;
            }
        }
        if (feeds)
            lastFeed = i + 31 - unsigned(__builtin_clz(feeds));
    }
    // the last few bytes
    const size_t hit = find(p, i, to, n);
    if (hit == npos)
        return false;
    const void *feed = hit > i ? memrchr(p + i, '\n', hit - i) : nullptr;
    if (feed)
        lastFeed = size_t(static_cast<const char *>(feed) - p);
    *at = hit;
    *lineStart = lastFeed == npos ? from : lastFeed + 1;
    *lineEnd = feedAfterAvx2(p, hit, end);
    if (*lineEnd == npos)
        *lineEnd = end;
    return true;
}

bool locateAvx2(const char *p, size_t from, size_t to, size_t end, const Needle &n, size_t *at, size_t *lineStart,
                size_t *lineEnd)
{
    return n.upper.empty() ? locateAvx2<false>(p, from, to, end, n, at, lineStart, lineEnd)
                           : locateAvx2<true>(p, from, to, end, n, at, lineStart, lineEnd);
}

#pragma GCC pop_options
#endif

bool hasAvx2()
{
#ifdef WONLIST_AVX2
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// First position of the needle in p[from, to), npos when none.
size_t find(const char *p, size_t from, size_t to, const Needle &n)
{
    const size_t k = n.needle.size();
    if (to < from || to - from < k)
        return npos;
#ifdef WONLIST_AVX2
    if (to - from >= k - 1 + 32 && hasAvx2())
        return findAvx2(p, from, to, n);
#endif
#ifdef __SSE2__
    if (to - from >= k - 1 + 16)
        return findSse2(p, from, to, n);
#endif
    if (n.upper.empty()) {
        // few bytes, or no vectors: the first byte by memchr
        const char *at = p + from;
        const char *lastStart = p + to - k;
        while (at <= lastStart) {
            at = static_cast<const char *>(std::memchr(at, n.needle[0], size_t(lastStart - at) + 1));
            if (!at)
                return npos;
            if (sameBytes(at + 1, n.needle.data() + 1, k - 1))
                return size_t(at - p);
            ++at;
        }
        return npos;
    }
    for (size_t i = from; i + k <= to; ++i) {
        if (matchesAt(p + i, n))
            return i;
    }
    return npos;
}

size_t find(const char *p, size_t from, size_t to, std::string_view needle)
{
    Needle n;
    n.needle = needle;
    return find(p, from, to, n);
}

// Line feeds in p[from, to).
size_t countFeeds(const char *p, size_t from, size_t to)
{
#ifdef __SSE2__
    return countFeedsSse2(p, from, to);
#else
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        count += p[i] == '\n';
    return count;
#endif
}

// The first line feed in p[from, to), npos when none.
size_t feedAfter(const char *p, size_t from, size_t to)
{
    return byteAt(p, from, to, '\n');
}

// The last line feed in p[from, to), npos when none.
size_t feedBefore(const char *p, size_t from, size_t to)
{
    const void *lf = from < to ? memrchr(p + from, '\n', to - from) : nullptr;
    return lf ? size_t(static_cast<const char *>(lf) - p) : npos;
}

// The first place of the needle in p[from, to), the start of its line (not
// before `from`) and its end (the line feed, or `end` when the line runs to
// the end). False when the needle is not there.
[[gnu::always_inline]] inline bool locate(const char *p, size_t from, size_t to, size_t end, const Needle &n,
                                          size_t *at, size_t *lineStart, size_t *lineEnd)
{
#ifdef WONLIST_AVX2
    if (hasAvx2())
        return locateAvx2(p, from, to, end, n, at, lineStart, lineEnd);
#endif
    const size_t hit = find(p, from, to, n);
    if (hit == npos)
        return false;
    const size_t before = feedBefore(p, from, hit);
    const size_t after = feedAfter(p, hit, end);
    *at = hit;
    *lineStart = before == npos ? from : before + 1;
    *lineEnd = after == npos ? end : after;
    return true;
}
// ---------------------------------------------------------------------------
// Positions inside a line as the page rules count them: -1 for "none". Lines
// are short; what is near is looked for byte by byte.

#ifdef __SSE2__
// Places i + 0..15 where `what` (two bytes or more) may start: its first and
// last byte match.
[[gnu::always_inline]] inline unsigned startsAt(const char *p, size_t i, size_t k, __m128i first, __m128i last)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k - 1));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
}
#endif

qsizetype indexOf(std::string_view s, std::string_view what)
{
    const size_t k = what.size();
    if (s.size() < k)
        return -1;
    const char *p = s.data();
    const size_t starts = s.size() - k + 1;
    size_t i = 0;
#ifdef __SSE2__
    // sixteen places a turn; the last turn ends at the last place, the
    // places already seen masked out
    if (k >= 2 && starts >= 16) {
        const __m128i first = _mm_set1_epi8(what[0]);
        const __m128i last = _mm_set1_epi8(what[k - 1]);
        for (;;) {
            unsigned m = 0;
            if (i + 16 <= starts) {
                m = startsAt(p, i, k, first, last);
            } else {
                const size_t j = starts - 16;
                m = startsAt(p, j, k, first, last) & ~((1u << (i - j)) - 1);
                i = j;
            }
            for (; m; m &= m - 1) {
                const unsigned bit = unsigned(__builtin_ctz(m));
                if (sameBytes(p + i + bit + 1, what.data() + 1, k - 2))
                    return qsizetype(i + bit);
            }
            i += 16;
            if (i >= starts)
                return -1;
        }
    }
#endif
    for (; i < starts; ++i) {
        if (p[i] == what[0] && sameBytes(p + i + 1, what.data() + 1, k - 1))
            return qsizetype(i);
    }
    return -1;
}

qsizetype indexOf(std::string_view s, char c, qsizetype from = 0)
{
    if (from >= qsizetype(s.size()))
        return -1;
    const size_t at = byteAt(s.data(), size_t(from), s.size(), c);
    return at == npos ? -1 : qsizetype(at);
}

qsizetype lastIndexOf(std::string_view s, std::string_view what)
{
    const size_t k = what.size();
    if (s.size() < k)
        return -1;
    const char *p = s.data();
    size_t starts = s.size() - k + 1; // places not yet tried: [0, starts)
#ifdef __SSE2__
    if (k >= 2 && starts >= 16) {
        const __m128i first = _mm_set1_epi8(what[0]);
        const __m128i last = _mm_set1_epi8(what[k - 1]);
        while (starts > 0) {
            // the sixteen places below `starts`, or the first sixteen with
            // those at or past `starts` masked out
            const size_t j = starts >= 16 ? starts - 16 : 0;
            unsigned m = startsAt(p, j, k, first, last) & ((1u << (starts - j)) - 1);
            while (m) {
                const unsigned bit = 31u - unsigned(__builtin_clz(m));
                if (sameBytes(p + j + bit + 1, what.data() + 1, k - 2))
                    return qsizetype(j + bit);
                m &= ~(1u << bit);
            }
            starts = j;
        }
        return -1;
    }
#endif
    for (size_t i = starts; i-- > 0;) {
        if (p[i] == what[0] && sameBytes(p + i, what.data(), k))
            return qsizetype(i);
    }
    return -1;
}

qsizetype lastIndexOf(std::string_view s, char c)
{
    const size_t at = lastByteAt(s.data(), s.size(), c);
    return at == npos ? -1 : qsizetype(at);
}

std::string_view between(std::string_view line, qsizetype from, qsizetype to)
{
    const qsizetype size = qsizetype(line.size());
    if (from < 0 || from > size)
        return std::string_view();
    if (to > size)
        to = size;
    if (to <= from)
        return std::string_view();
    return line.substr(size_t(from), size_t(to - from));
}

qsizetype sizeWithoutCr(std::string_view line)
{
    return qsizetype(line.size()) - (!line.empty() && line.back() == '\r' ? 1 : 0);
}

} // namespace

bool SaysNoWonAuctions(std::string_view page)
{
    return find(page.data(), 0, page.size(), NoWonAuctions) != npos;
}

bool Block::FirstPage(std::string_view page, Block *block)
{
    const size_t start = find(page.data(), 0, page.size(), DelimiterStart);
    const size_t lastListing = page.rfind(Listing);
    if (start == npos || lastListing == npos)
        return false;
    *block = Block();
    const qsizetype length = qsizetype(lastListing + 17) - qsizetype(start);
    if (length > 0)
        block->m_block = page.substr(start, size_t(length));
    return true;
}

bool Block::NextPage(std::string_view page, Block *block)
{
    const size_t start = find(page.data(), 0, page.size(), Listing);
    const size_t lastListing = page.rfind(Listing);
    if (start == npos || lastListing == npos)
        return false;
    *block = Block();
    block->m_block = page.substr(start, lastListing + 17 - start);
    return true;
}

// Looks for `needle` (or `upper`, see Needle) in the lines from `from`, at
// most `limit` of them, in the bytes up to `bound`. TooFar: `limit` lines
// passed without it; RanOut: the bytes ended first. `wholeBlock`: `bound` is
// the end of the block, where a last line without a line feed still counts as
// a line.
[[gnu::always_inline]] inline Block::Look Block::look(std::string_view needle, std::string_view upper, size_t from, size_t bound, int limit,
                        bool wholeBlock, Hit *hit) const
{
    const char *p = m_block.data();
    Needle n;
    n.needle = needle;
    n.upper = upper;
    if (locate(p, from, bound, m_block.size(), n, &hit->at, &hit->lineStart, &hit->lineEnd)) {
        // fewer bytes than the limit cannot hold that many line feeds
        if (limit != NoLimit && hit->lineStart - from >= size_t(limit) &&
            countFeeds(p, from, hit->lineStart) >= size_t(limit))
            return Look::TooFar;
        return Look::Found;
    }
    if (limit == NoLimit || bound < from || bound - from + 1 < size_t(limit))
        return Look::RanOut;
    const size_t lines = countFeeds(p, from, bound);
    if (lines >= size_t(limit))
        return Look::TooFar;
    if (wholeBlock && from < bound && p[bound - 1] != '\n' && lines + 1 >= size_t(limit))
        return Look::TooFar;
    return Look::RanOut;
}

[[gnu::always_inline]] inline std::string_view Block::takeLine(const Hit &hit)
{
    m_pos = hit.lineEnd + 1;
    return m_block.substr(hit.lineStart, hit.lineEnd - hit.lineStart);
}

[[gnu::always_inline]] inline bool Block::findLine(std::string_view needle, int limit, std::string_view *line)
{
    Hit hit;
    if (look(needle, std::string_view(), m_pos, m_block.size(), limit, true, &hit) != Look::Found)
        return false;
    *line = takeLine(hit);
    return true;
}

bool Block::Framed() const
{
    // Lines holding "LISTING", counted up to two.
    int lines = 0;
    size_t at = 0;
    while (lines < 2 && (at = find(m_block.data(), at, m_block.size(), Listing)) != npos) {
        ++lines;
        const void *lf = std::memchr(m_block.data() + at, '\n', m_block.size() - at);
        if (!lf)
            break;
        at = size_t(static_cast<const char *>(lf) - m_block.data()) + 1;
    }
    return lines >= 2;
}

bool Block::ReadTotal(int *total)
{
    std::string_view line;
    if (!findLine(CountLine, NoLimit, &line))
        return false;
    // The first run of ASCII digits in the line is the total. A thousands
    // separator between digits belongs to the number: reading "1,060" as 1
    // would end the list after one row and mark every other auction deleted.
    const auto isDigit = [&line](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    size_t d = 0;
    while (d < line.size() && !isDigit(d))
        ++d;
    if (d == line.size())
        return false;
    QByteArray digits;
    size_t e = d;
    while (isDigit(e) || (line[e] == ',' && isDigit(e + 1) && e > d)) {
        if (line[e] != ',')
            digits.append(line[e]);
        ++e;
    }
    bool ok = false;
    *total = digits.toInt(&ok);
    return ok;
}

void Block::SkipPastListing()
{
    std::string_view line;
    if (!findLine(Listing, NoLimit, &line))
        m_pos = m_block.size();
}

[[gnu::always_inline]] inline bool Block::endTimeLine(std::string_view *line)
{
    // "right" or "RIGHT", whichever line comes first.
    Hit hit;
    if (look("right", "RIGHT", m_pos, m_block.size(), EndTimeLineLimit, true, &hit) != Look::Found)
        return false;
    *line = takeLine(hit);
    return true;
}

End Block::ReadRows(Hooks &hooks, const char **failDetail)
{
    *failDetail = nullptr;
    auto fail = [failDetail](const char *detail) {
        *failDetail = detail;
        return End::Failed;
    };
    std::string_view line;
    for (;;) {
        // the line that opens a row is not examined
        hooks.checkPause();
        if (m_pos >= m_block.size())
            return End::RanOut;
        if (hooks.stopRequested())
            return End::Stopped;

        // the row's check box carries the auction ID; a "LISTING" line first
        // ends the page (both looked for after the opening line)
        hooks.checkPause();
        const size_t opening = feedAfter(m_block.data(), m_pos, m_block.size());
        if (opening == npos) {
            m_pos = m_block.size();
            return End::RanOut;
        }
        Hit box;
        const Look boxLook =
            look("checkbox", std::string_view(), opening + 1, m_block.size(), CheckboxLineLimit, true, &box);
        const bool boxFound = boxLook == Look::Found;
        // (before a check box found, the few lines up to it are tried at once)
        Hit listing;
        if ((!boxFound || indexOf(m_block.substr(opening + 1, box.lineStart - (opening + 1)), Listing) >= 0) &&
            look(Listing, std::string_view(), opening + 1, boxFound ? box.lineStart : m_block.size(),
                 CheckboxLineLimit, !boxFound, &listing) == Look::Found) {
            takeLine(listing);
            return End::PageDone;
        }
        if (boxLook == Look::TooFar)
            return fail("商品ID取得失敗[checkbox]");
        if (boxLook == Look::RanOut) {
            m_pos = m_block.size();
            return End::RanOut;
        }
        line = takeLine(box);

        Row row;
        // value="..." up to the last double quote
        const qsizetype v = indexOf(line, "value");
        const qsizetype lastQuote = lastIndexOf(line, '"');
        if (v < 0 || lastQuote < v + 7)
            return fail("商品ID取得失敗[checkbox]");
        row.aid = between(line, v + 7, lastQuote);

        // the newest auction already stored ends the scan
        if (hooks.isStopAid(row.aid))
            return End::StopAidReached;

        // the link to the auction page and its title
        hooks.checkPause();
        if (!findLine("left", UrlLineLimit, &line))
            return fail("URL取得失敗[left]");
        const qsizetype h = indexOf(line, "href");
        const qsizetype q = h < 0 ? -1 : indexOf(line, '"', h + 4);
        const qsizetype qEnd = q < 0 ? -1 : indexOf(line, '"', q + 2);
        if (qEnd < 0)
            return fail("URL取得失敗[left]");
        row.url = between(line, q + 1, qEnd);
        qsizetype titleEnd = indexOf(line, "</a>");
        if (titleEnd < 0)
            titleEnd = sizeWithoutCr(line);
        row.title = between(line, qEnd + 2, titleEnd);

        // the price, written before "円"
        hooks.checkPause();
        if (!findLine(Yen, PriceLineLimit, &line))
            return fail("落札価格取得失敗[円]");
        const qsizetype b = lastIndexOf(line, "<b>");
        const qsizetype yen = indexOf(line, Yen);
        row.price = between(line, b < 0 ? 0 : b + 3, yen - 1);

        // the end time, in the right-aligned cell
        hooks.checkPause();
        if (!endTimeLine(&line))
            return End::NoEndTime;
        const qsizetype gt = indexOf(line, '>');
        qsizetype td = lastIndexOf(line, "</td>");
        if (td < 0)
            td = sizeWithoutCr(line);
        row.endTime = between(line, gt + 1, td);

        // the seller, linked to the seller's page
        hooks.checkPause();
        if (!findLine("openuser", SellerLineLimit, &line))
            return fail("出品者ID取得失敗[openuser]");
        const qsizetype sq = lastIndexOf(line, '"');
        if (sq < 0)
            return fail("出品者ID取得失敗[openuser]");
        const qsizetype lt = indexOf(line, '<', sq + 2);
        row.seller = between(line, sq + 2, lt < 0 ? sizeWithoutCr(line) : lt);

        // The row is complete. The announced total reached, a stop, or the
        // end of the block.
        if (hooks.row(row))
            return End::PageDone;
        if (hooks.stopRequested())
            return End::Stopped;
        if (m_pos >= m_block.size())
            return End::RanOut;
    }
}

} // namespace WonList
