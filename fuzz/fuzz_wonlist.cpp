// The won-list scan on pages as the site might send them: the input holds
// the pages of the list one after another (NUL between them).
#include "FuzzInput.h"
#include "jobs/ThreadBidDownload.h"

#include <QUrlQuery>
#include <QUrl>

namespace {

class PagesFromInput : public ThreadBidDownload
{
public:
    QList<QByteArray> pages;
    int fetched = 0;

protected:
    FetchedPage FetchPage(const QString &url) override
    {
        ++fetched;
        const int page = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("apg")).toInt();
        return pages.value(page - 1);
    }
};

void check(const PagesFromInput &w)
{
    const qsizetype n = w.AidList.size();
    FuzzInput::Require(w.DoneCount == n && w.IndexList.size() == n && w.UrlList.size() == n
                       && w.TitleList.size() == n && w.PriceList.size() == n && w.DisplayIdList.size() == n
                       && w.EndDateTimeList.size() == n);
    for (qsizetype k = 0; k < n; ++k)
        FuzzInput::Require(w.IndexList.at(k) == k + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> pages = FuzzInput::Pages(data, size);
    PagesFromInput all;
    all.pages = pages;
    all.ClosedUserHost = QStringLiteral("http://closed.example");
    all.Scan();
    check(all);
    // A page announcing more rows than are listed asks for the pages after
    // it; never more than are there plus the one that is missing.
    FuzzInput::Require(all.fetched <= pages.size() + 1);

    if (all.AidList.size() > 1) {
        // A new-only download stops at a stored auction: never past it.
        PagesFromInput newOnly;
        newOnly.pages = pages;
        newOnly.ClosedUserHost = all.ClosedUserHost;
        newOnly.StopAid = all.AidList.last();
        newOnly.Scan();
        check(newOnly);
        FuzzInput::Require(!newOnly.AidList.contains(newOnly.StopAid));
    }
    return 0;
}
