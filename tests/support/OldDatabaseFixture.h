#pragma once
// The old database the import tests read: a Jet 4 file of the old program's
// layout made by JetWriter, with two logins, a folder tree, tabs, templates in
// folders, deals marked deleted and a deal deleted from its page, messages
// with CR LF and characters only CP932 has, long messages on long-value
// pages, a copy of a message, a message filed in a folder the file lacks.
#include "JetWriter.h"

#include <QString>
#include <QStringList>

namespace OldDatabaseFixture {

inline const QString LoginA = QStringLiteral("buyer_a");
inline const QString LoginB = QStringLiteral("Buyer_B");
inline const QString PasswordA = QStringLiteral("pa-Secret-7Qx");
inline const QString PasswordB = QStringLiteral("pb-Secret-9Wz");
// Deals of login A (one of them deleted from its page) and of login B.
constexpr int DealsA = 240;
constexpr int DealsB = 12;

inline QString aid(int n) { return QStringLiteral("k%1").arg(1000000 + n); }
inline QString seller(int n) { return QStringLiteral("seller_%1").arg(n % 7); }

// A message text: CR LF, characters only CP932 has (①, ㈱, ～ as U+FF5E,
// ∥, ￢), an ideographic space and 一 (which keep text from Jet's
// compressed form), and now and then a long text.
inline QString messageText(int deal, int number)
{
    QString t = QStringLiteral("お取引番号 %1-%2\r\n①入金しました ㈱テスト商会 様～よろしく∥￢\r\n一　二")
                    .arg(deal).arg(number);
    if (deal % 50 == 3)
        t += QStringLiteral("\r\n長い本文。").repeated(400);   // several long-value pages
    else if (deal % 17 == 5)
        t += QStringLiteral(" plain ascii text").repeated(30); // one long-value page, compressed
    return t;
}

inline QVector<JetWriter::Table> Tables()
{
    using JetWriter::Row;
    QVector<JetWriter::Table> tables = JetWriter::EmptyLayout();
    auto table = [&tables](const char *name) -> JetWriter::Table & {
        for (JetWriter::Table &t : tables)
            if (t.name == QLatin1String(name))
                return t;
        return tables[0];
    };
    table("T_LoginId").rows = {{LoginA, PasswordA, true}, {LoginB, PasswordB, false}};
    table("T_PersonalData").rows = {{QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"), QStringLiteral("150-0001"),
                                     QStringLiteral("東京都渋谷区神宮前１－２－３"), QStringLiteral("03-1234-5678"),
                                     QStringLiteral("hanako@example.jp")}};
    for (int s = 0; s < 7; ++s)
        table("T_DisplayMaster").rows.append({seller(s), s == 0 ? QStringLiteral("𠮷田㈱") : QStringLiteral("㈱出品%1商店").arg(s),
                                              QStringLiteral("s%1@example.jp").arg(s), QVariant(), QVariant(), QVariant()});
    table("T_TabMaster").rows = {{QStringLiteral("12345"), QStringLiteral("発送待ち"), LoginA, 1},
                                 {QStringLiteral("23456"), QStringLiteral("完了"), LoginA, 2},
                                 {QStringLiteral("12345"), QStringLiteral("保留"), LoginB, 1}};
    auto folder = [](const char *id, const QString &name, int image, int state, const QString &login, const char *unique) {
        return Row{QString::fromLatin1(id), name, image, image == 0 ? 0 : 2, state, 0, true, login,
                   QString::fromLatin1(unique)};
    };
    table("T_NaviFolderMaster").rows = {
        folder("000", QStringLiteral("受信"), 0, 0, LoginA, "1000000001"),
        folder("000-000", QStringLiteral("受信_その他1"), 1, 0, LoginA, "1000000002"),
        folder("000-001", QStringLiteral("仕事"), 1, 0, LoginA, "1000000003"),
        folder("000-001-000", QStringLiteral("①重要"), 1, 0, LoginA, "1000000004"),
        folder("001", QStringLiteral("送信"), 3, 1, LoginA, "1000000005"),
        folder("001-000", QStringLiteral("送信_その他1"), 1, 1, LoginA, "1000000006"),
        folder("000", QStringLiteral("受信"), 0, 0, LoginB, "1000000007"),
        folder("000-000", QStringLiteral("取引中"), 1, 0, LoginB, "1000000008"),
        folder("001", QStringLiteral("送信"), 3, 1, LoginB, "1000000009"),
    };
    JetWriter::Table &bids = table("T_BidData");
    JetWriter::Table &navi = table("T_Navi");
    auto addDeal = [&](int n, const QString &login, int index) {
        const QString tab = n % 5 == 1 ? QStringLiteral("12345") : n % 5 == 2 && login == LoginA ? QStringLiteral("23456")
                                                                                              : QStringLiteral("0");
        const bool deleted = n % 11 == 7;
        bids.rows.append({aid(n), QStringLiteral("落札品%1 ①～㈱").arg(n), seller(n), QString::number(1000 + n),
                          n % 3 == 0 ? QVariant(QStringLiteral("2")) : QVariant(),
                          QStringLiteral("2023年%1月%2日 21時05分").arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0')),
                          QStringLiteral("https://page.example/jp/auction/") + aid(n), index, true, deleted, login, tab,
                          n % 2 ? QVariant(QStringLiteral("●")) : QVariant(), n % 4 == 0 ? QVariant(QStringLiteral("01/05")) : QVariant(QString()),
                          QVariant(), QVariant(), QVariant(), n % 3 ? QVariant(QStringLiteral("ナビ")) : QVariant(),
                          QVariant(), n % 9 == 0 ? QVariant(QStringLiteral("メモ：①番～\r\n二行目")) : QVariant(), QVariant()});
        const int count = 2 + n % 2;
        for (int m = 1; m <= count; ++m) {
            const bool received = m % 2 == 1;
            QString folderId = received ? QStringLiteral("000") : QStringLiteral("001");
            if (login == LoginA && received && n % 6 == 0)
                folderId = QStringLiteral("000-001-000");
            if (login == LoginA && received && n % 6 == 3)
                folderId = QStringLiteral("000-001");
            if (login == LoginB && received && n % 2 == 0)
                folderId = QStringLiteral("000-000");
            if (n == 13 && m == 1)
                folderId = QStringLiteral("000-077");   // a folder the file does not hold
            navi.rows.append({aid(n), received ? seller(n) : login, m, QStringLiteral("支払いが完了しました"),
                              messageText(n, m), QStringLiteral("2023/%1/%2 10:%3").arg(1 + n % 12, 2, 10, QLatin1Char('0'))
                                                     .arg(1 + n % 28, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')),
                              received, received, n % 4 != 0, folderId, login, seller(n)});
        }
    };
    for (int n = 0; n < DealsA; ++n)
        addDeal(n, LoginA, n + 1);
    // Deleted from its page: Jet left its bytes, no reader may show it.
    bids.deleted = {17};
    for (int n = 0; n < DealsB; ++n)
        addDeal(500 + n, LoginB, n + 1);
    // A second copy of a message (the old program could store one).
    const JetWriter::Row copy = navi.rows[4];
    navi.rows.append(copy);

    JetWriter::Table &templates = table("T_NaviTemplate");
    auto node = [](const char *name, const char *id, const char *parent, bool folder, int sort, const QString &message) {
        return Row{QString::fromUtf8(name), folder ? QVariant() : QVariant(1), folder ? QVariant() : QVariant(message),
                   !folder, false, false, false, false, QString::fromLatin1(id), QString::fromLatin1(parent), folder, sort,
                   0, true, QVariant()};
    };
    templates.rows = {
        node("発送", "10001", "-1", true, 0, {}),
        node("発送連絡", "10002", "10001", false, 0, QStringLiteral("%name% 様\r\n本日発送しました～")),
        node("お礼", "10003", "-1", false, 1, QStringLiteral("ありがとうございました①")),
        node("支払", "10004", "-1", true, 2, {}),
        node("入金確認", "10005", "10004", false, 0, QStringLiteral("入金を確認しました")),
        node("支払-詳細", "10006", "10004", true, 1, {}),
        node("振込先～", "10007", "10006", false, 0, QStringLiteral("振込先は㈱テスト銀行です")),
    };
    table("T_EvaluationTemplate").rows = {
        {QStringLiteral("非常に良い"), 1, QStringLiteral("%name%様 ありがとうございました"), 0, false, false, false, true, false},
        {QStringLiteral("良い"), 2, QStringLiteral("またよろしく～"), 1, false, false, false, true, false},
    };
    return tables;
}

inline bool Write(const QString &path, JetWriter::Layout *layout = nullptr, QString *error = nullptr)
{
    return JetWriter::Write(path, Tables(), JetWriter::Options{QStringLiteral("fixture-db-password"), 1}, layout, error);
}

} // namespace OldDatabaseFixture
