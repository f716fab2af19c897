// The trade-navi pages (CP932): the contact page with its list of messages,
// then the message pages (NUL between the pages), read as one auction's
// download reads them.
#include "FuzzInput.h"
#include "jobs/NaviDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> pages = FuzzInput::Pages(data, size);
    for (const QByteArray &page : pages)
        NaviDownload::ReadMessagePage(page);

    for (int newest : {0, 2}) {
        QList<NaviDownload::ListedMessage> listed;
        NaviDownload::ReadContactPage(pages.value(0), newest, QStringLiteral("seller_a"), &listed);

        int fetched = 0;
        const NaviDownload reader(QStringLiteral("http://item.example"), [&](const QString &) {
            return pages.value(fetched++);
        });
        const NaviAuctionResult r = reader.Download({QStringLiteral("a1"), newest, QStringLiteral("seller_a")});
        // Whole or nothing: messages only from a complete read.
        FuzzInput::Require(r.Result == NaviAuctionResult::Complete || r.Messages.isEmpty());
        if (r.Result == NaviAuctionResult::Complete)
            FuzzInput::Require(r.Messages.size() == listed.size());
    }
    return 0;
}
