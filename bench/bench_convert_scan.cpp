// Converting and scanning a large won-list page against a plain line split.
//
// A 1 MB EUC-JP list page is converted to CP932 and scanned the way the list
// download reads pages (split into lines, each line searched for a marker).
// The figure printed is the throughput of that work as a ratio to a plain
// memchr line split of the same bytes, both measured in this run.
#include "core/Cp932.h"
#include "site/JapaneseText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

QByteArray toEucJp(const QString &text)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open("EUC-JP", &err);
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(cnv, out.data(), out.size(),
                                      reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    ucnv_close(cnv);
    out.resize(U_SUCCESS(err) ? n : 0);
    return out;
}

// A won-list page of about `size` bytes in EUC-JP; `rows` receives the number
// of auction rows in it.
QByteArray listPage(int size, int *rows)
{
    const QStringList titles = {
        QStringLiteral("【美品】ソニー製 デジタルカメラ サイバーショット 付属品多数 送料無料"),
        QStringLiteral("絶版 文庫本 まとめて３０冊 推理小説 ミステリー 昭和 レトロ"),
        QStringLiteral("ｶﾞﾝﾀﾞﾑ プラモデル 未組立 1/144 ＨＧ 限定版 ①②③ 箱傷みあり"),
        QStringLiteral("純銀 ネックレス ペンダント シルバー９２５ 天然石 ～ 1円スタート"),
        QStringLiteral("新品未使用 ㈱山田製作所 工具セット ドライバー レンチ 収納ケース付"),
    };
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\n"
        "<title>落札分 - Yahoo!オークション</title></head><body>\n<table>\n");
    int n = 0;
    while (page.size() * 1.07 < size) {
        const QString aid = QStringLiteral("x%1").arg(1000000000 + n * 7919);
        page += QStringLiteral(
                    "<tr bgcolor=\"#ffffff\">\n"
                    "<td><input type=\"checkbox\" name=\"aID\" value=\"%1\"></td>\n"
                    "<td><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/%1\">%2</a></td>\n"
                    "<td>%3 円</td>\n"
                    "<td>12月 %4日 21時 %5分</td>\n"
                    "<td><a href=\"https://auctions.yahoo.co.jp/jp/show/rating?userID=seller_%6\">seller_%6</a></td>\n"
                    "<td><a href=\"https://contact.auctions.yahoo.co.jp/buyer/top?aid=%1\">取引ナビ</a></td>\n"
                    "</tr>\n")
                    .arg(aid, titles[n % titles.size()], QString::number(1000 + n * 37))
                    .arg(1 + n % 28)
                    .arg(n % 60)
                    .arg(n % 977);
        ++n;
    }
    page += QStringLiteral("</table>\n</body></html>\n");
    *rows = n;
    return toEucJp(page);
}

// The baseline: split into lines with memchr, nothing else.
size_t splitLines(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    size_t lines = 0;
    size_t total = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        total += size_t(lineEnd - p);
        ++lines;
        p = nl ? nl + 1 : end;
    }
    return lines + (total & 1);
}

// The scan of the list: lines, each searched for the marker of an auction link.
size_t scan(const QByteArray &text)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    size_t found = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const std::string_view line(p, size_t(lineEnd - p));
        if (line.find("/jp/auction/") != std::string_view::npos)
            ++found;
        p = nl ? nl + 1 : end;
    }
    return found;
}

size_t convertAndScan(const QByteArray &page)
{
    return scan(JapaneseText::toCp932(page));
}

template <typename F>
double bestSeconds(int rounds, F &&work)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 0;
    const QByteArray page = listPage(1024 * 1024, &rows);

    // The scan must see every row, or the figure means nothing.
    const size_t found = convertAndScan(page);
    if (found != size_t(rows)) {
        std::printf("scan found %zu of %d rows\n", found, rows);
        return 1;
    }

    volatile size_t sink = 0;
    double split = 0;
    double work = 0;
    // Interleaved so both see the same machine conditions; the best of many
    // short runs keeps other load on the machine out of the figure.
    for (int i = 0; i < 20; ++i) {
        const double s = bestSeconds(20, [&] { sink = sink + splitLines(page); });
        const double w = bestSeconds(20, [&] { sink = sink + convertAndScan(page); });
        split = i == 0 ? s : std::min(split, s);
        work = i == 0 ? w : std::min(work, w);
    }
    const QByteArray converted = JapaneseText::toCp932(page);
    const double convertOnly = bestSeconds(200, [&] { sink = sink + size_t(JapaneseText::toCp932(page).size()); });
    const double scanOnly = bestSeconds(200, [&] { sink = sink + scan(converted); });

    const double mb = double(page.size()) / (1024.0 * 1024.0);
    std::printf("page: %.2f MB EUC-JP, %d rows\n", mb, rows);
    std::printf("memchr line split:      %8.1f MB/s  (%.3f ms)\n", mb / split, split * 1e3);
    std::printf("convert + scan:         %8.1f MB/s  (%.3f ms)\n", mb / work, work * 1e3);
    std::printf("  of which convert:     %8.3f ms\n", convertOnly * 1e3);
    std::printf("  of which scan:        %8.3f ms\n", scanOnly * 1e3);
    std::printf("ratio (goal >= 0.3):    %8.2f\n", split / work);
    return 0;
}
