/*
 * Drives the evaluation template window through a subclass that answers its text prompt from a
 * queue, its confirmation with a fixed reply and its error box by recording the text, so every
 * action runs without a modal dialog. After each window action the stored names are read back
 * through a separate EvaluationTemplateTable, so the window and the table must agree on order. The
 * test then closes and reopens the main database and a fresh window, so the order must come from
 * the stored rows.
 */
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/IniFile.h"
#include "ui/windows/FormEvaluationTemplate.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// answers is used front first, and an empty queue makes AskText return false as a cancelled prompt
// would; confirm is the reply to every confirmation; errors keeps each error text in order.
class Form : public TFormEvaluationTemplate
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

// New comes first so the editor starts empty; rating is the combo index, and -1 leaves no rating
// selected.
void save(Form &f, const QString &name, int rating, const QString &comment)
{
    f.ActionNew->trigger();
    f.EditSaveName->setText(name);
    f.ComboBoxEvaluation->setCurrentIndex(rating);
    f.MemoMessage->setPlainText(comment);
    f.ActionSave->trigger();
}

// Names in the list's order, top row first.
QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

class TestFormEvaluationTemplate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Running in the temporary folder keeps the database and settings file this test writes inside
    // it, and they go when it is removed.
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }
    void cleanupTestCase() { Db::CloseMainDatabase(); }

    // Adds, refuses bad input, reorders, renames and deletes through the
    // window; the list comes back in the same order when reopened.
    void addRenameMoveThroughTheWindow()
    {
        EvaluationTemplateTable table;
        auto form = std::make_unique<Form>();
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
        // A line break typed as "\n" is stored as "\r\n".
        QCOMPARE(row.message, QStringLiteral("迅速な対応\r\nありがとうございました"));

        // Bad input: a message, nothing stored.
        save(*form, QStringLiteral("D"), 0, QStringLiteral("最高🎉"));
        // An emoji is refused, and the status text names the refused character.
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
        // "b" clashes with B ignoring case, so one error is recorded and nothing is renamed.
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
        // Closing the window stores the list width under the template window's section.
        QVERIFY(IniFile().ValueExists(QString::fromLatin1(Tessaly::SectionEvaluationTemplateWindow),
                                      QStringLiteral("ListWidth")));
        form.reset();

        // Reopening the database and a new window shows the order comes from the stored rows.
        Db::CloseMainDatabase();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        Form again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(listed(again.ListBoxSaveName), (QStringList{"B", "C"}));
    }
};

QTEST_MAIN(TestFormEvaluationTemplate)
#include "tst_formevaluationtemplate.moc"
