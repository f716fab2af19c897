// The search through every stored navi message (the navi search window) on
// 200,000 messages: the hits of a message text, found through the text index
// and read as the window lists them, against a bare LIKE scan of the same
// messages with the same joins and columns, in the same run. Rounds alternate
// which one runs first; per text the medians, their ratio (indexed ÷ bare)
// and the hit count are printed (goal: the indexed search within 200 ms).
//
// The messages are made of everyday phrases and a vocabulary of 20,000 words
// drawn with a long tail, so that a searched word is held by a few hundred
// or a few thousand messages, as a product or a person's name is.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "../tests/storage/DealFixture.h"
#include "BenchTiming.h"
#include "storage/NaviSearchTable.h"

namespace {

using BenchTiming::median;
using BenchTiming::timed;

const int kMessages = 200000;
const int kAuctions = 20000;
const int kVocabulary = 20000;

QString makeWord(std::mt19937 &random)
{
    std::uniform_int_distribution<int> length(2, 4), kanji(0x4E00, 0x4E00 + 2500), kana(0x3041, 0x3093),
        pick(0, 2);
    QString word;
    for (int n = length(random); n > 0; --n)
        word += QChar(pick(random) == 0 ? kana(random) : kanji(random));
    return word;
}

void populate(QStringList &vocabulary)
{
    std::mt19937 random(7);
    for (int i = 0; i < kVocabulary; ++i)
        vocabulary << makeWord(random);
    const QStringList phrases = {QStringLiteral("お世話になっております。"), QStringLiteral("よろしくお願いいたします。"),
                                 QStringLiteral("本日お振込みいたしました。"), QStringLiteral("ご確認ください。"),
                                 QStringLiteral("発送しました。"), QStringLiteral("到着しました。"),
                                 QStringLiteral("追跡番号 Tracking No. "), QStringLiteral("\r\n")};
    // A long tail: a few words are frequent, most are rare.
    std::exponential_distribution<double> tail(1.0 / 600.0);
    std::uniform_int_distribution<int> phrase(0, int(phrases.size()) - 1), count(16, 40), coin(0, 2);

    QSqlDatabase db = Db::MainConnection();
    db.transaction();
    for (int i = 0; i < kAuctions; ++i)
        DealFixture::auction(QStringLiteral("x%1").arg(1000000000 + i), QStringLiteral("buyer"),
                             {{QStringLiteral("Title"), QStringLiteral("腕時計 %1 中古").arg(vocabulary.at(i % kVocabulary))},
                              {QStringLiteral("DisplayId"), QStringLiteral("seller_%1").arg(i % 3000)}});
    QSqlQuery navi = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,UnsealingFlg,"
        "FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int m = 0; m < kMessages; ++m) {
        QString text;
        for (int n = count(random); n > 0; --n)
            text += coin(random) == 0 ? phrases.at(phrase(random))
                                      : vocabulary.at(std::min(kVocabulary - 1, int(tail(random))));
        const int auction = m % kAuctions;
        const QVariant values[] = {QStringLiteral("x%1").arg(1000000000 + auction),
                                   QStringLiteral("seller_%1").arg(auction % 3000),
                                   1 + m / kAuctions,
                                   QStringLiteral("連絡"),
                                   text,
                                   QStringLiteral("2024/05/01 10:15"),
                                   m % 2 == 0,
                                   false,
                                   true,
                                   QStringLiteral("000"),
                                   QStringLiteral("buyer"),
                                   QStringLiteral("seller_%1").arg(auction % 3000)};
        for (const QVariant &v : values)
            navi.addBindValue(v);
        Db::Exec(navi);
    }
    db.commit();
}

// The same rows by reading every message: the joins and columns of the
// search, the text as a bare LIKE.
int bareScan(const QString &text)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT T_Navi.rowid,T_Navi.Aid,T_Navi.WriteId,T_Navi.Number,T_Navi.Subject,T_Navi.Message,"
        "T_Navi.WriteDate,T_Navi.RecFlg,T_Navi.UnsealingFlg,T_BidData.Title,T_DisplayMaster.Name,T_Navi.LoginId "
        "FROM (T_Navi LEFT JOIN T_BidData ON T_Navi.Aid=T_BidData.Aid AND T_BidData.LoginId=T_Navi.LoginId) "
        "LEFT JOIN T_DisplayMaster ON T_Navi.WriteId=T_DisplayMaster.Id WHERE T_Navi.Message LIKE :TEXT"));
    q.bindValue(QStringLiteral(":TEXT"), QStringLiteral("%") + text + QStringLiteral("%"));
    Db::Exec(q);
    int rows = 0;
    qint64 sink = 0;
    while (q.next()) {
        for (int c = 0; c < 12; ++c)
            sink += q.value(c).toString().size();
        ++rows;
    }
    return sink >= 0 ? rows : -rows;
}

// What the search window reads: the hits' rows, then the hits in portions.
int indexedSearch(const QString &text, NaviTextLookup *lookup)
{
    NaviSearchConditions c;
    c.message = text;
    const QVector<qint64> rows = NaviSearchTable::FindRowIds(c, lookup);
    int hits = 0;
    for (int from = 0; from < rows.size(); from += 500)
        hits += NaviSearchTable::LoadHits(rows.mid(from, 500)).size();
    return hits;
}

const char *lookupName(NaviTextLookup lookup)
{
    return lookup == NaviTextLookup::Index ? "index" : lookup == NaviTextLookup::Scan ? "scan" : "-";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    DealFixture::ScratchDatabase scratch;
    if (!scratch.isOpen()) {
        out << scratch.error() << "\n";
        return 1;
    }
    QStringList vocabulary;
    QElapsedTimer filling;
    filling.start();
    populate(vocabulary);
    out << "messages stored: " << DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi")).toInt()
        << " (" << filling.elapsed() / 1000.0 << " s with the text index kept by the triggers)\n";

    struct Case
    {
        const char *what;
        QString text;
    };
    const std::vector<Case> cases = {
        {"frequent word (3+ chars)", vocabulary.at(20).size() >= 3 ? vocabulary.at(20) : vocabulary.at(20) + vocabulary.at(21).left(1)},
        {"rare word", vocabulary.at(3000)},
        {"two characters", vocabulary.at(400).left(2)},
        {"one character", vocabulary.at(5000).left(1)},
        {"letters, other case", QStringLiteral("TRACKING")},
        {"absent text", QStringLiteral("存在しない語句")},
        {"everyday phrase (most messages)", QStringLiteral("お世話になって")},
    };
    const int rounds = 7;
    out << "text | hits | lookup | median indexed ms | median bare LIKE ms | ratio indexed/bare\n";
    for (const Case &c : cases) {
        std::vector<qint64> bare, indexed;
        int bareRows = 0, hits = 0;
        NaviTextLookup lookup = NaviTextLookup::None;
        for (int r = 0; r < rounds; ++r) {
            auto runBare = [&] { bare.push_back(timed([&] { bareRows = bareScan(c.text); })); };
            auto runIndexed = [&] { indexed.push_back(timed([&] { hits = indexedSearch(c.text, &lookup); })); };
            if (r % 2 == 0) {
                runBare();
                runIndexed();
            } else {
                runIndexed();
                runBare();
            }
        }
        out << c.what << " \"" << c.text << "\" | " << hits << (hits == bareRows ? "" : " (bare differs!)") << " | "
            << lookupName(lookup) << " | " << median(indexed) / 1e6 << " | " << median(bare) / 1e6 << " | "
            << double(median(indexed)) / double(median(bare)) << "\n";
    }
    return 0;
}
