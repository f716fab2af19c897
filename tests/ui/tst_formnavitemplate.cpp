#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TreeViewNaviTemplate.h"
#include "ui/windows/FormNaviTemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The window with its questions answered by the test.
class Form : public TFormNaviTemplate
{
public:
    QStringList answers;         // AskText answers, in turn; none left: cancel
    bool confirm = true;
    QStringList errors;

protected:
    bool AskText(const QString &, const QString &, const QString &, QString *answer) override
    {
        if (answers.isEmpty())
            return false;
        *answer = answers.takeFirst();
        return true;
    }
    bool AskConfirm(const QString &, const QString &) override { return confirm; }
    void ShowError(const QString &, const QString &text) override { errors << text; }
};

// The stored tree, depth-first: "name(parent name)" with "-" for the top.
QStringList storedTree()
{
    QHash<QString, QString> names;
    const auto rows = NaviTemplateTable().TreeOrder();
    for (const auto &r : rows)
        names[r.id] = r.saveName;
    QStringList out;
    for (const auto &r : rows)
        out << r.saveName + QLatin1Char('(') + names.value(r.parentId, QStringLiteral("-")) + QLatin1Char(')');
    return out;
}

void select(QTreeView *view, const QModelIndex &index)
{
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Drags `node` into the tree's viewport and drops it at `pos`, as a drag
// from the tree would: the entering drag makes the viewport the drop target.
void dropAt(QTreeView *view, const QModelIndex &node, const QPoint &pos)
{
    std::unique_ptr<QMimeData> data(view->model()->mimeData({node}));
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    drop.ignore();
    QCoreApplication::sendEvent(view->viewport(), &drop);
}

} // namespace

class TestFormNaviTemplate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }
    void cleanupTestCase() { Db::CloseMainDatabase(); }

    // Adds a folder and a template, refuses bad input, renames, moves by
    // dropping in the tree, and finds it all stored after reopening.
    void addRenameMoveThroughTheWindow()
    {
        auto form = std::make_unique<Form>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTreeView *tree = form->TreeViewNaviTemplateList;
        TreeViewNaviTemplate *model = form->TemplateModel;

        form->answers = {QStringLiteral("挨拶")};
        form->ActionNewFolder->trigger();
        QCOMPARE(storedTree(), QStringList{"挨拶(-)"});
        const QModelIndex folder = model->index(0, 0);

        // A template saved while the folder is selected goes into it.
        select(tree, folder);
        form->EditSaveName->setText(QStringLiteral("お礼"));
        form->RadioButtonSubjects[2]->setChecked(true);
        form->CheckBoxFlags[2]->setChecked(true);
        form->MemoMessage->setPlainText(QStringLiteral("ありがとうございました。\n\"%name%\"様"));
        form->ActionSave->trigger();
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("保存しました"));
        QCOMPARE(storedTree(), (QStringList{"挨拶(-)", "お礼(挨拶)"}));
        NaviTemplateRow row;
        QVERIFY(NaviTemplateTable().FindByName(QStringLiteral("お礼"), &row));
        QCOMPARE(row.subject, 3);
        QCOMPARE(row.message, QStringLiteral("ありがとうございました。\r\n\"%name%\"様"));
        QCOMPARE(row.flags, (TemplateFlags{false, false, true, false, false}));

        // Bad input: a message, nothing stored.
        const QStringList before = storedTree();
        form->ActionNewExecute();
        form->EditSaveName->setText(QStringLiteral("絵文字"));
        form->RadioButtonSubjects[3]->setChecked(true);
        form->MemoMessage->setPlainText(QStringLiteral("よろしく😀"));
        form->ActionSave->trigger();
        QVERIFY2(form->StatusPanel->text().contains(QStringLiteral("😀")), qPrintable(form->StatusPanel->text()));
        form->RadioButtonSubjects[3]->setChecked(false);
        form->ActionNewExecute();
        form->EditSaveName->setText(QStringLiteral("件名なし"));
        form->MemoMessage->setPlainText(QStringLiteral("x"));
        form->ActionSave->trigger();
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("件名が選択されていません"));
        form->answers = {QStringLiteral("お礼")};   // a template's name, for a folder
        form->ActionNewFolder->trigger();
        QCOMPARE(form->errors.size(), 1);
        QCOMPARE(storedTree(), before);

        // Rename the loaded template; the editor follows.
        const QModelIndex templ = model->index(0, 0, folder);
        emit tree->doubleClicked(templ);
        QCOMPARE(form->CurrentTemplate(), QStringLiteral("お礼"));
        QVERIFY(form->RadioButtonSubjects[2]->isChecked());
        select(tree, templ);
        form->answers = {QStringLiteral("挨拶")};   // taken (a folder)
        form->ActionRename->trigger();
        QCOMPARE(form->errors.size(), 2);
        form->answers = {QStringLiteral("お礼状")};
        form->ActionRename->trigger();
        QCOMPARE(form->EditSaveName->text(), QStringLiteral("お礼状"));
        QCOMPARE(storedTree(), (QStringList{"挨拶(-)", "お礼状(挨拶)"}));

        // Dropped on the upper edge of the folder: before it, at the top level.
        tree->expandAll();
        tree->doItemsLayout();
        const QRect folderRect = tree->visualRect(model->index(0, 0));
        dropAt(tree, model->index(0, 0, model->index(0, 0)), folderRect.topLeft() + QPoint(10, 1));
        QCOMPARE(storedTree(), (QStringList{"お礼状(-)", "挨拶(-)"}));
        // Dropped on the folder's middle: into it, again.
        const QRect intoRect = tree->visualRect(model->index(1, 0));
        dropAt(tree, model->index(0, 0), intoRect.center());
        QCOMPARE(storedTree(), (QStringList{"挨拶(-)", "お礼状(挨拶)"}));
        // A folder dropped on itself is refused with a message.
        dropAt(tree, model->index(0, 0), tree->visualRect(model->index(0, 0)).center());
        QCOMPARE(form->errors.size(), 3);
        QVERIFY(form->errors.last().contains(QStringLiteral("フォルダ")));
        QCOMPARE(storedTree(), (QStringList{"挨拶(-)", "お礼状(挨拶)"}));

        // A keyword leaf inserts its placeholder at the caret.
        form->MemoMessage->setPlainText(QStringLiteral("様"));
        form->MemoMessage->moveCursor(QTextCursor::Start);
        QTreeWidgetItem *nameLeaf = form->TreeViewKeyword->topLevelItem(0)->child(1);
        emit form->TreeViewKeyword->itemDoubleClicked(nameLeaf, 0);
        QCOMPARE(form->MemoMessage->toPlainText(), QStringLiteral("%name%様"));

        QSignalSpy changed(form.get(), &TFormNaviTemplate::TemplatesChanged);
        form->close();
        QCOMPARE(changed.size(), 1);
        QVERIFY(IniFile().ValueExists(QString::fromLatin1(Tessaly::SectionNaviTemplateWindow), QStringLiteral("ListWidth")));
        form.reset();

        // Reopened: the same tree, the folder open as it was left.
        Db::CloseMainDatabase();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        Form again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        const QModelIndex reopenedFolder = again.TemplateModel->index(0, 0);
        QCOMPARE(reopenedFolder.data().toString(), QStringLiteral("挨拶"));
        QCOMPARE(again.TemplateModel->index(0, 0, reopenedFolder).data().toString(), QStringLiteral("お礼状"));
        QVERIFY(again.TreeViewNaviTemplateList->isExpanded(reopenedFolder));

        // Deleting the folder takes its template along.
        select(again.TreeViewNaviTemplateList, reopenedFolder);
        again.confirm = false;
        again.ActionDelete->trigger();
        QCOMPARE(storedTree().size(), 2);
        again.confirm = true;
        again.ActionDelete->trigger();
        QVERIFY(storedTree().isEmpty());
        QCOMPARE(again.TemplateModel->rowCount(), 0);
    }
};

QTEST_MAIN(TestFormNaviTemplate)
#include "tst_formnavitemplate.moc"
