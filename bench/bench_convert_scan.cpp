// Converting and scanning a large won-list page against a plain line split.
//
// A 1 MB EUC-JP won-list page is converted to CP932 and read by the won-list
// reader the list download uses (every row with all its fields). The figure
// printed is the throughput of that work as a ratio to a plain memchr line
// split of the same bytes, both measured in this run.
#include "core/Cp932.h"
#include "jobs/WonListScan.h"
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
    const QString head = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\n"
        "<title>落札分 - Yahoo!オークション</title></head><body>\n"
        "<!-- DELIMITER START -->\n<table>\n<tr><td>%1件中 1～%1件目</td></tr>\n"
        "<!-- LISTING START -->\n");
    QString list;
    int n = 0;
    while ((head.size() + list.size()) * 1.07 < size) {
        const QString aid = QStringLiteral("x%1").arg(1000000000 + n * 7919);
        list += QStringLiteral(
                    "<tr bgcolor=\"#ffffff\">\n"
                    "<td><input type=\"checkbox\" name=\"aID\" value=\"%1\"></td>\n"
                    "<td align=\"left\"><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/%1\">%2</a></td>\n"
                    "<td><b>%3 円</b></td>\n"
                    "<td align=\"right\">12月 %4日 21時 %5分</td>\n"
                    "<td><a href=\"https://openuser.auctions.yahoo.co.jp/jp/show/mystatus?userID=seller_%6\">seller_%6</a></td>\n"
                    "<td><a href=\"https://contact.auctions.yahoo.co.jp/buyer/top?aid=%1\">取引ナビ</a></td>\n"
                    "</tr>\n")
                    .arg(aid, titles[n % titles.size()], QString::number(1000 + n * 37))
                    .arg(1 + n % 28)
                    .arg(n % 60)
                    .arg(n % 977);
        ++n;
    }
    *rows = n;
    return toEucJp(head.arg(n) + list + QStringLiteral("<!-- LISTING END -->\n</table>\n</body></html>\n"));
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

// Counts the rows the reader hands over and touches every field.
class RowCounter : public WonList::Hooks
{
public:
    explicit RowCounter(int total) : m_total(total) {}
    bool row(const WonList::Row &r) override
    {
        bytes += r.aid.size() + r.url.size() + r.title.size() + r.price.size() + r.endTime.size() + r.seller.size();
        return ++rows == m_total;
    }
    size_t rows = 0;
    size_t bytes = 0;

private:
    int m_total;
};

// The first page of a won list read the way the list download reads it.
size_t scan(const QByteArray &text)
{
    const std::string_view page = WonList::View(text);
    WonList::Block block;
    int total = 0;
    if (WonList::SaysNoWonAuctions(page) || !WonList::Block::FirstPage(page, &block) || !block.ReadTotal(&total))
        return 0;
    block.SkipPastListing();
    RowCounter rows(total);
    const char *detail = nullptr;
    if (block.ReadRows(rows, &detail) != WonList::End::PageDone || rows.bytes == 0)
        return 0;
    return rows.rows;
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 0;
    const QByteArray page = listPage(1024 * 1024, &rows);

    // The reader must see every row, or the figure means nothing.
    const size_t found = convertAndScan(page);
    if (found != size_t(rows)) {
        std::printf("scan found %zu of %d rows\n", found, rows);
        return 1;
    }

    volatile size_t sink = 0;
    // Interleaved so both sides see the same machine conditions: each round
    // takes the best of a few short runs of each side; the figure is the best
    // of every round, the median shows how steady the rounds were.
    std::vector<double> splits, works, ratios;
    for (int i = 0; i < 40; ++i) {
        const double s = bestSeconds(10, [&] { sink = sink + splitLines(page); });
        const double w = bestSeconds(10, [&] { sink = sink + convertAndScan(page); });
        splits.push_back(s);
        works.push_back(w);
        ratios.push_back(s / w);
    }
    const double split = *std::min_element(splits.begin(), splits.end());
    const double work = *std::min_element(works.begin(), works.end());
    const QByteArray converted = JapaneseText::toCp932(page);
    const double convertOnly = bestSeconds(200, [&] { sink = sink + size_t(JapaneseText::toCp932(page).size()); });
    const double scanOnly = bestSeconds(200, [&] { sink = sink + scan(converted); });

    const double mb = double(page.size()) / (1024.0 * 1024.0);
    std::printf("page: %.2f MB EUC-JP, %d rows\n", mb, rows);
    std::printf("memchr line split:      %8.1f MB/s  (best %.3f ms, median %.3f ms)\n", mb / split, split * 1e3,
                median(splits) * 1e3);
    std::printf("convert + scan:         %8.1f MB/s  (best %.3f ms, median %.3f ms)\n", mb / work, work * 1e3,
                median(works) * 1e3);
    std::printf("  of which convert:     %8.3f ms\n", convertOnly * 1e3);
    std::printf("  of which scan:        %8.3f ms\n", scanOnly * 1e3);
    std::printf("ratio of rounds:        %8.2f median\n", median(ratios));
    std::printf("ratio (goal >= 0.3):    %8.2f\n", split / work);
    return 0;
}
