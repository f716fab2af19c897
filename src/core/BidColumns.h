#pragma once
// The columns of a won-auction list row, in their fixed order: the list
// query fills them, the list model shows them, the frames, downloads and
// tests address them by these names. Model column 0 is the caption (the
// row's position on the site's list); sub-item s is model column s + 1.
namespace BidColumn {

enum Sub : int {
    Aid = 0,
    Title,
    DisplayId,
    Name,
    Quantity,
    Price,
    EndTime,
    NaviCount,
    FirstFlg,
    PaymentFlg,
    ReceiptFlg,
    EvaluationFlg,
    EndFlg,
    ContactMethod,
    EvaluationNeeded,
    Memo,
    Url,
    SubCount
};

constexpr int CaptionColumn = 0;
constexpr int ModelColumn(int sub) { return sub + 1; }
// The sub-item of flag `flagIndex` (0 address .. 4 end).
constexpr int FlagSub(int flagIndex) { return FirstFlg + flagIndex; }

} // namespace BidColumn
