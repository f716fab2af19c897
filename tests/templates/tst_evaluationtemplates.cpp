/*
 * Tests EvaluationTemplateTable on one database file per test function. init recreates the file
 * and saves A, B, C and D with rating 0; cleanup closes it; reopen closes and reopens the same
 * file to prove changes were stored. The cases cover ordering through MoveTo, Remove and
 * StoreOrder, overwriting that keeps a template's place and exact text, refused inputs that leave
 * the table untouched, and renaming.
 */
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"

#include <QTemporaryDir>
#include <QtTest>

class TestEvaluationTemplates : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    void openDb()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
    }
    void reopen()
    {
        Db::CloseMainDatabase();
        openDb();
    }

private slots:
    void init()
    {
        // The file is named after the test function and deleted first, so each test starts empty.
        m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
        openDb();
        EvaluationTemplateTable t;
        // Each save must report Added, so the four names start in the order A, B, C, D.
        for (const char *name : {"A", "B", "C", "D"})
            QCOMPARE(t.Save(QString::fromLatin1(name), 0, QStringLiteral("ありがとうございました"), {}, nullptr),
                     EvaluationTemplateTable::SaveResult::Added);
    }
    void cleanup() { Db::CloseMainDatabase(); }

    // Reordering is stored at once and survives reopening; removing closes
    // the list up; a new template goes to the end.
    void orderAfterReorderAndReopen()
    {
        EvaluationTemplateTable t;
        QVERIFY(t.MoveTo(2, 0));   // the third to the top
        reopen();
        QCOMPARE(t.Names(), (QStringList{"C", "A", "B", "D"}));
        QVERIFY(t.MoveTo(0, 3));
        // Index 4 is past the last of four rows, so the move is refused.
        QVERIFY(!t.MoveTo(4, 0));
        QCOMPARE(t.Names(), (QStringList{"A", "B", "D", "C"}));
        // "b" matches the stored B, so removal ignores case.
        QVERIFY(t.Remove(QStringLiteral("b")));
        QCOMPARE(t.Save(QStringLiteral("E"), 1, QStringLiteral("x"), {}, nullptr), EvaluationTemplateTable::SaveResult::Added);
        reopen();
        QCOMPARE(t.Names(), (QStringList{"A", "D", "C", "E"}));
        EvaluationTemplateRow row;
        QVERIFY(t.Find(QStringLiteral("E"), &row));
        // After the removal the order is A, D, C, E, so E's zero-based sort number is 3.
        QCOMPARE(row.sortNumber, 3);
        // A partial list puts the named templates first in the given order; the others keep their
        // relative order after them.
        t.StoreOrder({"E", "A"});
        QCOMPARE(t.Names(), (QStringList{"E", "A", "D", "C"}));
    }

    // Overwriting keeps the place; the comment comes back exactly as written.
    void overwriteKeepsPlaceAndText()
    {
        EvaluationTemplateTable t;
        const QString comment = QStringLiteral("  \"迅速な\"対応、ありがとう's\r\n\t二行目😀  \n");
        const TemplateFlags flags = {false, false, false, true, true};
        // Saving "b" over the stored B counts as an overwrite and keeps the stored spelling B, as
        // the next check shows.
        QCOMPARE(t.Save(QStringLiteral("b"), 4, comment, flags, nullptr), EvaluationTemplateTable::SaveResult::Overwritten);
        reopen();
        QCOMPARE(t.Names(), (QStringList{"A", "B", "C", "D"}));
        EvaluationTemplateRow row;
        QVERIFY(t.Find(QStringLiteral("B"), &row));
        QCOMPARE(row.message, comment);
        QCOMPARE(row.evaluation, 4);
        // Rating 4 is the last index Ratings holds here; the data row with rating 5 expects a
        // refusal.
        QCOMPARE(EvaluationTemplateTable::Ratings().at(row.evaluation), QStringLiteral("非常に悪い"));
        QCOMPARE(row.flags, flags);
    }

    // Refused input leaves the table as it was.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rating");
        // "c" clashes with C despite the different case.
        QTest::newRow("rename to another's name, other case") << "rename" << "c" << 0;
        QTest::newRow("rename to own name") << "rename" << "A" << 0;
        QTest::newRow("rename to empty") << "rename" << "" << 0;
        QTest::newRow("save without name") << "save" << "" << 0;
        // -1 stands for no rating chosen.
        QTest::newRow("save without rating") << "save" << "New" << -1;
        QTest::newRow("save with unknown rating") << "save" << "New" << 5;
    }
    void refusedInput()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(int, rating);
        EvaluationTemplateTable t;
        QString error;
        if (operation == QLatin1String("rename"))
            QVERIFY(!t.Rename(QStringLiteral("A"), name, &error));
        else
            QCOMPARE(t.Save(name, rating, QStringLiteral("x"), {}, &error), EvaluationTemplateTable::SaveResult::Refused);
        // Every refusal must come with an error text.
        QVERIFY(!error.isEmpty());
        QCOMPARE(t.Names(), (QStringList{"A", "B", "C", "D"}));
        EvaluationTemplateRow row;
        QVERIFY(t.Find(QStringLiteral("A"), &row));
        // A's rating is still 0, so a refused rename or save changed no row.
        QCOMPARE(row.evaluation, 0);
    }

    void rename()
    {
        EvaluationTemplateTable t;
        QString error;
        QVERIFY2(t.Rename(QStringLiteral("b"), QStringLiteral("Bの新しい名前"), &error), qPrintable(error));
        QCOMPARE(t.Names(), (QStringList{"A", "Bの新しい名前", "C", "D"}));
    }
};

QTEST_GUILESS_MAIN(TestEvaluationTemplates)
#include "tst_evaluationtemplates.moc"
