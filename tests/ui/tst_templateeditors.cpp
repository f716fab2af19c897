#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TreeViewNaviTemplate.h"
#include "ui/windows/FormEvaluationTemplate.h"
#include "ui/windows/FormNaviTemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A template editor window whose questions the test answers: AskText takes
// the next of `answers` (none left: cancelled), AskConfirm says `confirm`,
// and error messages are collected in `errors`.
template <class Window>
class AnsweredEditor : public Window
{
public:
    QStringList answers;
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

// Makes `folder` the data folder (setting.ini and the database live there)
// and opens its database.
void UseDataFolder(const QString &folder)
{
    QVERIFY(QDir::setCurrent(folder));
    Tessaly::InitConstants();
    QString error;
    QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
}

// Closes and opens the database again, as a new start of the program would.
void ReopenDatabase()
{
    Db::CloseMainDatabase();
    QString error;
    QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
}

// The windows with their questions answered by the test.
using NaviForm = AnsweredEditor<TFormNaviTemplate>;
using EvaluationForm = AnsweredEditor<TFormEvaluationTemplate>;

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

void save(EvaluationForm &f, const QString &name, int rating, const QString &comment)
{
    f.ActionNew->trigger();
    f.EditSaveName->setText(name);
    f.ComboBoxEvaluation->setCurrentIndex(rating);
    f.MemoMessage->setPlainText(comment);
    f.ActionSave->trigger();
}

QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// Each editor driven through its own actions; the database checked after
// every step and after reopening.
class TestTemplateEditors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { UseDataFolder(m_dir.path()); }
    void cleanupTestCase() { Db::CloseMainDatabase(); }

    // Adds a folder and a template, refuses bad input, renames, moves by
    // dropping in the tree, and finds it all stored after reopening.
    void naviEditor()
    {
        auto form = std::make_unique<NaviForm>();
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
        ReopenDatabase();
        NaviForm again;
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

    // Adds, refuses bad input, reorders, renames and deletes through the
    // window; the list comes back in the same order when reopened.
    void evaluationEditor()
    {
        EvaluationTemplateTable table;
        auto form = std::make_unique<EvaluationForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QListWidget *list = form->ListBoxSaveName;

        save(*form, QStringLiteral("A"), 0, QStringLiteral("迅速な対応\nありがとうございました"));
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("保存しました"));
        save(*form, QStringLiteral("B"), 1, QStringLiteral("'良い'取引でした"));
        save(*form, QStringLiteral("C"), 2, QStringLiteral("\"普通\""));
        QCOMPARE(table.Names(), (QStringList{"A", "B", "C"}));
        EvaluationTemplateRow row;
        QVERIFY(table.Find(QStringLiteral("A"), &row));
        QCOMPARE(row.message, QStringLiteral("迅速な対応\r\nありがとうございました"));

        // Bad input: a message, nothing stored.
        save(*form, QStringLiteral("D"), 0, QStringLiteral("最高🎉"));
        QVERIFY(form->StatusPanel->text().contains(QStringLiteral("🎉")));
        save(*form, QStringLiteral("D"), -1, QStringLiteral("x"));
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("評価が選択されていません"));
        QCOMPARE(table.Names(), (QStringList{"A", "B", "C"}));

        // The third to the top with the window's buttons, then one down.
        list->setCurrentRow(2);
        form->ActionMoveUp->trigger();
        form->ActionMoveUp->trigger();
        QVERIFY(!form->ActionMoveUp->isEnabled());
        QCOMPARE(table.Names(), (QStringList{"C", "A", "B"}));
        form->ActionMoveDown->trigger();
        QCOMPARE(table.Names(), (QStringList{"A", "C", "B"}));
        QCOMPARE(list->currentRow(), 1);
        // A drag inside the list moves a row the same way.
        QVERIFY(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        QCOMPARE(table.Names(), (QStringList{"B", "A", "C"}));

        // Overwriting keeps the place.
        save(*form, QStringLiteral("c"), 4, QStringLiteral("残念"));
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("cを上書き保存しました"));
        QCOMPARE(table.Names(), (QStringList{"B", "A", "C"}));
        QCOMPARE(listed(list), (QStringList{"B", "A", "C"}));

        // Rename: a taken name (other case) is refused, a new one stored and
        // followed by the editor.
        emit list->itemDoubleClicked(list->item(1));
        QCOMPARE(form->CurrentTemplate(), QStringLiteral("A"));
        list->setCurrentRow(1);
        form->answers = {QStringLiteral("b")};
        form->ActionRename->trigger();
        QCOMPARE(form->errors.size(), 1);
        form->answers = {QStringLiteral("とても良い")};
        form->ActionRename->trigger();
        QCOMPARE(table.Names(), (QStringList{"B", "とても良い", "C"}));
        QCOMPARE(form->EditSaveName->text(), QStringLiteral("とても良い"));

        // Deleting the loaded template empties the editor.
        form->ActionDelete->trigger();
        QCOMPARE(table.Names(), (QStringList{"B", "C"}));
        QVERIFY(form->EditSaveName->text().isEmpty());
        QVERIFY(form->MemoMessage->toPlainText().isEmpty());
        QCOMPARE(form->StatusPanel->text(), QStringLiteral("とても良いを削除しました"));

        form->close();
        QVERIFY(IniFile().ValueExists(QString::fromLatin1(Tessaly::SectionEvaluationTemplateWindow),
                                      QStringLiteral("ListWidth")));
        form.reset();

        ReopenDatabase();
        EvaluationForm again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(listed(again.ListBoxSaveName), (QStringList{"B", "C"}));
    }
};

QTEST_MAIN(TestTemplateEditors)
#include "tst_templateeditors.moc"
