// Changes of many list rows at once: a workflow change reaches every row of
// its auctions with a single repaint, and rows taken out of a list come back
// whole, in list order, with the others left as they were.
#include <QSignalSpy>
#include <QtTest>

#include "core/BidListModel.h"

namespace {

// Builds a model of `rows` rows appended in one call; row r gets caption r+1, Aid "a<r>" and
// DisplayId "s<r mod 7>", so row 9 has caption "10", Aid "a9" and DisplayId "s2". The model is
// parented to `parent`, so each test's local owner deletes it at the end of the test.
BidListModel *listOf(int rows, QObject *parent)
{
    auto *m = new BidListModel(parent);
    QVector<BidListRow> all;
    for (int r = 0; r < rows; ++r) {
        BidListRow row;
        row.caption = QString::number(r + 1);
        row.sub[BidColumn::Aid] = QStringLiteral("a%1").arg(r);
        row.sub[BidColumn::DisplayId] = QStringLiteral("s%1").arg(r % 7);
        all.append(row);
    }
    m->appendRows(all);
    return m;
}

} // namespace

class TestBidListModel : public QObject
{
    Q_OBJECT
private slots:
    void thousandRowsRepaintOnce()
    {
        QObject owner;
        BidListModel *m = listOf(1500, &owner);
        QSet<QString> ids;
        // The ids a200 to a1199 match 1000 consecutive rows, which is what lets a single
        // dataChanged cover them all.
        for (int r = 200; r < 1200; ++r)
            ids.insert(QStringLiteral("a%1").arg(r));
        QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
        // setSubItems returns how many rows it changed; both flag columns of each matching row get
        // the same text.
        QCOMPARE(m->setSubItems(ids, {BidColumn::FirstFlg, BidColumn::EndFlg}, QStringLiteral("03/05")), 1000);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 200);
        // The one signal spans exactly the first and last changed rows, 200 to 1199.
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1199);
        QCOMPARE(m->row(200).sub[BidColumn::FirstFlg], QStringLiteral("03/05"));
        QCOMPARE(m->row(1199).sub[BidColumn::EndFlg], QStringLiteral("03/05"));
        // Columns not named and rows outside the range keep their empty text.
        QVERIFY(m->row(1199).sub[BidColumn::PaymentFlg].isEmpty());
        QVERIFY(m->row(199).sub[BidColumn::FirstFlg].isEmpty());
        QVERIFY(m->row(1200).sub[BidColumn::FirstFlg].isEmpty());

        // Nothing matches: no repaint at all.
        QCOMPARE(m->setSubItems({QStringLiteral("zz")}, {BidColumn::Memo}, QStringLiteral("x")), 0);
        // Still one signal: a call that changes no row emits nothing.
        QCOMPARE(changed.size(), 1);
    }

    void takeRowsKeepsTheRest()
    {
        QObject owner;
        BidListModel *m = listOf(10, &owner);
        const QPersistentModelIndex kept(m->index(5, 0));
        // The list is unsorted, repeats 8 and holds rows that do not exist (42, -1); each existing
        // row is taken once and the rest of the list is ignored.
        const QVector<BidListRow> taken = m->takeRows({8, 1, 2, 8, 9, 42, -1});
        QStringList takenIds;
        for (const BidListRow &r : taken)
            takenIds << r.sub[BidColumn::Aid];
        QCOMPARE(takenIds, (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a8"),
                                        QStringLiteral("a9")}));
        QStringList left;
        for (int r = 0; r < m->rowCount(); ++r)
            left << m->row(r).sub[BidColumn::Aid];
        QCOMPARE(left, (QStringList{QStringLiteral("a0"), QStringLiteral("a3"), QStringLiteral("a4"),
                                    QStringLiteral("a5"), QStringLiteral("a6"), QStringLiteral("a7")}));
        // The persistent index on a5 moves from row 5 to row 3, since rows 1 and 2 before it were
        // removed.
        QCOMPARE(kept.row(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBidListModel)
#include "tst_bidlistmodel.moc"
