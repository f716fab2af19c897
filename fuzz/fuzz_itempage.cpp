// The item page of an auction (CP932) read for its winners table, in both
// modes of the detail download.
#include "FuzzInput.h"
#include "jobs/BidDetailDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = FuzzInput::Bytes(data, size);
    const QString url = QStringLiteral("http://item.example/jp/auction/b1");
    for (DetailMode mode : {DetailMode::SelectedRows, DetailMode::PromptDecision}) {
        const DetailAuction a = BidDetailDownload::ReadPage(page, QStringLiteral("b1"), url, mode);
        for (const WinnerRow &row : a.Rows)
            FuzzInput::Require(row.Aid == QLatin1String("b1") && row.Url == url);
    }
    return 0;
}
