/*
 * Tests a tree model of navi templates and folders stored in the T_NaviTemplate table. Each test
 * slot gets a fresh database file that is filled with the fixture F1[T1,F2[T2,T3]],T4,F3, and a
 * TreeViewNaviTemplate is built over it while a QAbstractItemModelTester watches its signals.
 * shapeOf renders the model as text, and tableDump captures every stored cell to prove that a
 * refused operation wrote nothing. verifyStoredNumbers checks both sort numbers after each change.
 * Several tests close and reopen the database to prove that a change was persisted rather than
 * only held by the model.
 */
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TemplateImages.h"
#include "templates/TreeViewNaviTemplate.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tree as text: "F1[T1,F2[T2,T3]],T4,F3".
QString shapeOf(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex())
{
    QStringList parts;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        QString s = i.data().toString();
        // Brackets appear only for a folder with at least one child, so an empty folder such as F3
        // prints as its bare name.
        if (i.data(TreeViewNaviTemplate::IsFolderRole).toBool() && m.rowCount(i) > 0)
            s += QLatin1Char('[') + shapeOf(m, i) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// Every stored row, every column, for "nothing changed" checks.
QStringList tableDump()
{
    // Ordering by rowid makes two dumps of an unchanged table compare equal line by line.
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT * FROM T_NaviTemplate ORDER BY rowid"));
    Db::Exec(q);
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int c = 0; c < q.record().count(); ++c)
            cols << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestNaviTemplateTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // Filled by buildFixture. The IDs are generated by the table, so tests look nodes up by
    // fixture name.
    QHash<QString, QString> m_ids;  // name -> NaviTemplateId of the fixture

    void openDb()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
    }

    // F1[T1,F2[T2,T3]],T4,F3
    void buildFixture()
    {
        // Nodes are added in their expected sibling order. Each child's parent ID is read back
        // from m_ids, so a folder must be added before its contents.
        NaviTemplateTable t;
        const QString top = NaviTemplateTable::TopLevelId();
        auto folder = [&](const QString &parent, const QString &name) {
            QString id, error;
            QVERIFY2(t.AddFolder(parent, name, &id, &error), qPrintable(error));
            m_ids[name] = id;
        };
        auto templ = [&](const QString &parent, const QString &name) {
            NaviTemplateContent c;
            c.subject = 1;
            // Every fixture template gets its own body, so the rows stay distinguishable in a
            // dump.
            c.message = name + QStringLiteral(" の本文");
            QString id, error;
            QVERIFY2(t.AddTemplate(parent, name, c, &id, &error), qPrintable(error));
            m_ids[name] = id;
        };
        folder(top, "F1");
        templ(m_ids["F1"], "T1");
        folder(m_ids["F1"], "F2");
        templ(m_ids["F2"], "T2");
        templ(m_ids["F2"], "T3");
        templ(top, "T4");
        folder(top, "F3");
    }

    // SortNumber counts siblings from 0 and SerialSortNumber the whole tree
    // depth-first, a node before its children.
    static void verifyStoredNumbers()
    {
        // TreeOrder gives the rows depth-first. Matching its size against AllRows catches rows
        // that the tree walk cannot reach.
        const QVector<NaviTemplateRow> rows = NaviTemplateTable().TreeOrder();
        QCOMPARE(rows.size(), NaviTemplateTable().AllRows().size());
        QHash<QString, int> nextSort;
        for (int i = 0; i < rows.size(); ++i) {
            // Fixture example: F1 0, T1 1, F2 2, T2 3, T3 4, T4 5, F3 6.
            QCOMPARE(rows[i].serialSortNumber, i);
            // QHash yields 0 for a parent not seen yet, so each sibling group counts 0, 1, 2…; for
            // example F1 0, T4 1, F3 2 at the top level, and T1 0, F2 1 inside F1.
            QCOMPARE(rows[i].sortNumber, nextSort[rows[i].parentId]++);
        }
    }

private slots:
    void init()
    {
        // Data-driven rows share the function name and so the file, which is why any leftover file
        // is removed before the database is opened.
        m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
        // The rebuilt fixture gets new IDs, so entries from the previous test must not survive.
        m_ids.clear();
        openDb();
        buildFixture();
    }
    // Closing here releases the file so that the next init can remove it.
    void cleanup() { Db::CloseMainDatabase(); }

    void buildsStoredOrder()
    {
        TreeViewNaviTemplate model;
        // The tester checks the model's consistency on every signal it emits during the test and
        // fails the test through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        QCOMPARE(shapeOf(model), QStringLiteral("F1[T1,F2[T2,T3]],T4,F3"));
        verifyStoredNumbers();
        const QModelIndex t2 = model.IndexOfId(m_ids["T2"]);
        QCOMPARE(t2.data().toString(), QStringLiteral("T2"));
        // A template's target is its parent folder, a folder's target is itself, and a top-level
        // template has the invalid index, meaning the top level.
        QCOMPARE(model.TargetFolder(t2), model.IndexOfId(m_ids["F2"]));
        QCOMPARE(model.TargetFolder(model.IndexOfId(m_ids["F3"])), model.IndexOfId(m_ids["F3"]));
        QCOMPARE(model.TargetFolder(model.IndexOfId(m_ids["T4"])), QModelIndex());
    }

    // A node dragged in a view: mimeData of the dragged node, dropMimeData on
    // the folder (invalid: top level) before a row (-1: at the end).
    void dragMoves_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        // Row numbers count the siblings as they are before the dragged node leaves its place.
        QTest::newRow("template to the top") << "T4" << "" << 0 << "T4,F1[T1,F2[T2,T3]],F3";
        QTest::newRow("out of a folder to the end") << "T1" << "" << -1 << "F1[F2[T2,T3]],T4,F3,T1";
        QTest::newRow("up within a folder") << "T3" << "F2" << 0 << "F1[T1,F2[T3,T2]],T4,F3";
        // Row 2 in F2 (T2,T3) means after T3, so T2 ends up last.
        QTest::newRow("down within a folder") << "T2" << "F2" << 2 << "F1[T1,F2[T3,T2]],T4,F3";
        // Row 2 among F1,T4,F3 means before F3, which leaves T4,F1,F3 once F1 is taken out.
        QTest::newRow("down within the top level") << "F1" << "" << 2 << "T4,F1[T1,F2[T2,T3]],F3";
        QTest::newRow("into an empty folder") << "T2" << "F3" << -1 << "F1[T1,F2[T3]],T4,F3[T2]";
        QTest::newRow("folder with contents out") << "F2" << "" << 1 << "F1[T1],F2[T2,T3],T4,F3";
        QTest::newRow("folder into a sibling folder") << "F1" << "F3" << 0 << "T4,F3[F1[T1,F2[T2,T3]]]";
        // Row 1 in F2 places T4 between T2 and T3.
        QTest::newRow("deeper into another folder") << "T4" << "F2" << 1 << "F1[T1,F2[T2,T4,T3]],F3";
        // Row 1 in F1 is before F2, which is T1's current place. The drop must still be accepted
        // and change nothing.
        QTest::newRow("where it already is") << "T1" << "F1" << 1 << "F1[T1,F2[T2,T3]],T4,F3";
    }
    void dragMoves()
    {
        QFETCH(QString, node);
        QFETCH(QString, folder);
        QFETCH(int, row);
        QFETCH(QString, expected);
        {
            TreeViewNaviTemplate model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.Build();
            const QModelIndex dragged = model.IndexOfId(m_ids[node]);
            const QModelIndex target = folder.isEmpty() ? QModelIndex() : model.IndexOfId(m_ids[folder]);
            // The unique_ptr deletes the mime data when the block ends.
            std::unique_ptr<QMimeData> data(model.mimeData({dragged}));
            QVERIFY(data);
            // canDropMimeData is asked with the same arguments as the drop, so a view's hover
            // check and the actual drop must agree.
            QVERIFY(model.canDropMimeData(data.get(), Qt::MoveAction, row, 0, target));
            QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, row, 0, target));
            QCOMPARE(shapeOf(model), expected);
            // The moved node keeps its identity.
            QCOMPARE(model.IndexOfId(m_ids[node]).data().toString(), node);
        }
        // Checked after the model is gone, so only what was written to the table counts.
        verifyStoredNumbers();

        // Reopened, the tree comes back in the new order.
        Db::CloseMainDatabase();
        openDb();
        TreeViewNaviTemplate reopened;
        reopened.Build();
        QCOMPARE(shapeOf(reopened), expected);
    }

    // A folder cannot go into itself or a folder inside it, nothing goes into
    // a template; the table stays as it was.
    void refusedMoves_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("folder");
        // Whether MoveRefused must be emitted. A template dropped onto a template is refused
        // without the signal.
        QTest::addColumn<bool>("message");
        QTest::newRow("folder into itself") << "F1" << "F1" << true;
        QTest::newRow("folder into its sub-folder") << "F1" << "F2" << true;
        QTest::newRow("template into a template") << "T4" << "T1" << false;
    }
    void refusedMoves()
    {
        QFETCH(QString, node);
        QFETCH(QString, folder);
        QFETCH(bool, message);
        const QStringList before = tableDump();
        TreeViewNaviTemplate model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        QSignalSpy refused(&model, &TreeViewNaviTemplate::MoveRefused);
        std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOfId(m_ids[node])}));
        // Row -1 asks for the end of the target folder. A refused drop returns false.
        QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.IndexOfId(m_ids[folder])));
        QCOMPARE(refused.size(), message ? 1 : 0);
        if (message)
            QVERIFY(refused.first().first().toString().contains(QStringLiteral("フォルダ")));
        QCOMPARE(shapeOf(model), QStringLiteral("F1[T1,F2[T2,T3]],T4,F3"));
        // The table must be unchanged to the last cell, not merely show the same shape.
        QCOMPARE(tableDump(), before);
    }

    // Names are unique over templates and folders, compared without case
    // (ASCII letters), and never empty. Saving under a template's name
    // overwrites it in its place.
    void names_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // Each case runs for adding a template, adding a folder and renaming T4.
        const QStringList ops = {"template", "folder", "rename"};
        for (const QString &op : ops) {
            // "t1" collides with T1 because ASCII letters are compared without case.
            QTest::addRow("%s: other case", qPrintable(op)) << op << "t1" << false;
            // "f2" collides with the folder F2, because templates and folders share one name
            // space.
            QTest::addRow("%s: a folder's name", qPrintable(op)) << op << "f2" << false;
            QTest::addRow("%s: empty", qPrintable(op)) << op << "" << false;
            QTest::addRow("%s: new", qPrintable(op)) << op << "T1 (2)" << true;
            // Full-width letters are not folded, so "Ｔ１" does not collide with T1.
            QTest::addRow("%s: full-width letters differ", qPrintable(op)) << op << "Ｔ１" << true;
            QTest::addRow("%s: quotes", qPrintable(op)) << op << "It's \"T\"" << true;
        }
        // Renaming T4 to its own name is also refused.
        QTest::newRow("rename: own name") << "rename" << "T4" << false;
    }
    void names()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TreeViewNaviTemplate model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        const QStringList before = tableDump();
        QString error;
        bool ok = false;
        if (operation == QLatin1String("template")) {
            NaviTemplateContent c;
            c.subject = 4;
            c.message = QStringLiteral("x");
            QString id;
            // A template is added through the table directly, not through the model.
            ok = NaviTemplateTable().AddTemplate(NaviTemplateTable::TopLevelId(), name, c, &id, &error);
        } else if (operation == QLatin1String("folder")) {
            // A valid index returned for the new folder means it was accepted.
            ok = model.AddFolder(QModelIndex(), name, &error).isValid();
        } else {
            ok = model.Rename(model.IndexOfId(m_ids["T4"]), name, &error);
        }
        QCOMPARE(ok, accepted);
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            // A rejected name must come with an error text and leave the table untouched.
            QCOMPARE(tableDump(), before);
        } else {
            NaviTemplateRow row;
            // The name is stored exactly as given, quotes included.
            QVERIFY(NaviTemplateTable().FindByName(name, &row));
            QCOMPARE(row.saveName, name);
            verifyStoredNumbers();
        }
    }

    void saveTemplate()
    {
        TreeViewNaviTemplate model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        NaviTemplateContent c;
        c.subject = 3;
        // The CRLF and the double quotes check that the message comes back byte for byte.
        c.message = QStringLiteral("受け取りました。\r\n\"ありがとう\"ございました");
        c.flags = {false, false, true, false, false};

        // A new template saved while T2 is selected goes into T2's folder.
        QModelIndex at;
        QString error;
        // TargetFolder of T2 is F2, so "New" is appended after T3.
        QCOMPARE(model.SaveTemplate(model.TargetFolder(model.IndexOfId(m_ids["T2"])), "New", c, &at, &error),
                 NaviTemplateTable::SaveResult::Added);
        QCOMPARE(at.data().toString(), QStringLiteral("New"));
        QCOMPARE(shapeOf(model), QStringLiteral("F1[T1,F2[T2,T3,New]],T4,F3"));
        verifyStoredNumbers();

        // Under an existing name (any case): overwritten where it is.
        QCOMPARE(model.SaveTemplate(QModelIndex(), "t1", c, &at, &error), NaviTemplateTable::SaveResult::Overwritten);
        QCOMPARE(at, model.IndexOfId(m_ids["T1"]));
        QCOMPARE(shapeOf(model), QStringLiteral("F1[T1,F2[T2,T3,New]],T4,F3"));
        NaviTemplateRow row;
        QVERIFY(NaviTemplateTable().FindById(m_ids["T1"], &row));
        // The stored name keeps its original case, and the content is replaced.
        QCOMPARE(row.saveName, QStringLiteral("T1"));
        QCOMPARE(row.subject, 3);
        QCOMPARE(row.message, c.message);
        QCOMPARE(row.flags, c.flags);

        // A folder's name is not a template to overwrite.
        const QStringList before = tableDump();
        // A folder with that name is not overwritten. The save is refused with an error and
        // nothing is written.
        QCOMPARE(model.SaveTemplate(QModelIndex(), "F3", c, &at, &error), NaviTemplateTable::SaveResult::Refused);
        QVERIFY(!error.isEmpty());
        QCOMPARE(tableDump(), before);
    }

    void removeFolderWithContents()
    {
        TreeViewNaviTemplate model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        // Remove returns the number of rows deleted: F2 with T2 and T3 gives 3, and then F1 with
        // T1 gives 2.
        QCOMPARE(model.Remove(model.IndexOfId(m_ids["F2"])), 3);
        QCOMPARE(model.Remove(model.IndexOfId(m_ids["F1"])), 2);
        QCOMPARE(shapeOf(model), QStringLiteral("T4,F3"));
        // 7 fixture rows minus the 5 removed leaves T4 and F3.
        QCOMPARE(NaviTemplateTable().AllRows().size(), 2);
        verifyStoredNumbers();
    }

    // Rows stored without identifier or parent are given both and shown at
    // the top level; a damaged table whose folders enclose each other still
    // loads.
    void repairsOldRows()
    {
        // Four damaged rows: one with a NULL ID, one with a NULL parent, and two folders that are
        // each other's parent.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_NaviTemplate(SaveName,FolderFlg,NaviTemplateId,ParentId) VALUES"
            "('NoId',0,NULL,'-1'),('NoParent',0,'55555',NULL),"
            "('LoopA',1,'77771','77772'),('LoopB',1,'77772','77771')"));
        Db::Exec(q);
        TreeViewNaviTemplate model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Build();
        const QString shape = shapeOf(model);
        QVERIFY2(shape.contains(QStringLiteral("NoId")) && shape.contains(QStringLiteral("NoParent")), qPrintable(shape));
        // The repaired rows are shown before the fixture, which keeps its shape at the end.
        QVERIFY(shape.endsWith(QStringLiteral("F1[T1,F2[T2,T3]],T4,F3")));
        for (const NaviTemplateRow &r : NaviTemplateTable().AllRows()) {
            QVERIFY(!r.id.isEmpty());
            QVERIFY(!r.parentId.isEmpty());
        }
        // A second repair finds nothing left to change, so Build already stored its repairs.
        QCOMPARE(NaviTemplateTable().RepairRows(), 0);
    }

    // The picture and the icon column show what the row stores: the
    // registered icon, or the default picture and the stored path when the
    // icon's file is gone.
    void iconsAndExpandedState()
    {
        const QString png = m_dir.filePath(QStringLiteral("red.png"));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QString gone = m_dir.filePath(QStringLiteral("gone.png"));
        // Registers two icons. The second points at a path that is never created.
        IniFile ini(m_dir.filePath(QStringLiteral("icons.ini")));
        ini.WriteString("IconRegist", "naviTemplateIconLabel0", QStringLiteral("赤"));
        ini.WriteString("IconRegist", "naviTemplateIconPath0", png);
        ini.WriteString("IconRegist", "naviTemplateIconLabel1", QStringLiteral("消えた"));
        ini.WriteString("IconRegist", "naviTemplateIconPath1", gone);

        {
            TreeViewNaviTemplate model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            // The icons are loaded before Build so that the built rows can show them.
            model.LoadIcons(ini);
            model.Build();
            // Only the icon whose file exists is offered as a choice.
            QCOMPARE(model.IconChoices().size(), 1);
            model.SetIcon(model.IndexOfId(m_ids["T1"]), model.IconChoices().first().storedPath);
            // T4 is given the missing icon's path directly, which is how a row refers to an icon
            // whose file has gone.
            model.SetIcon(model.IndexOfId(m_ids["T4"]), gone);
            model.SetExpanded(model.IndexOfId(m_ids["F2"]), true);
        }
        Db::CloseMainDatabase();
        openDb();
        TreeViewNaviTemplate model;
        model.LoadIcons(ini);
        model.Build();
        const QModelIndex t1 = model.IndexOfId(m_ids["T1"]);
        const QModelIndex t4 = model.IndexOfId(m_ids["T4"]);
        // Icons are compared by cache key to tell the default template picture from a loaded one.
        const qint64 defaultKey = TemplateImages::Template().cacheKey();
        QVERIFY(t1.data(Qt::DecorationRole).value<QIcon>().cacheKey() != defaultKey);
        // A registered icon shows its label in the icon column, while a missing one shows the
        // stored path.
        QCOMPARE(t1.siblingAtColumn(TreeViewNaviTemplate::IconColumn).data().toString(), QStringLiteral("赤"));
        QCOMPARE(t4.data(Qt::DecorationRole).value<QIcon>().cacheKey(), defaultKey);
        QCOMPARE(t4.siblingAtColumn(TreeViewNaviTemplate::IconColumn).data().toString(), gone);
        QCOMPARE(model.IndexOfId(m_ids["T2"]).data(Qt::DecorationRole).value<QIcon>().cacheKey(), defaultKey);
        // Only F2 was expanded, so exactly F2 must come back after the reopen.
        QCOMPARE(model.ExpandedFolders(), QModelIndexList{model.IndexOfId(m_ids["F2"])});
    }
};

QTEST_MAIN(TestNaviTemplateTree)
#include "tst_navitemplatetree.moc"
