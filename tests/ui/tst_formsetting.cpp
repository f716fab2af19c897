// The settings dialog on a fresh data folder with the site double: Cancel
// keeps everything, OK writes every change in one replacement of setting.ini
// and the window applies it; refused input (an empty flag mark, blank or
// repeated labels, a line break in the personal data, a keyring that refuses)
// writes nothing; registered accounts keep their passwords in the keyring only
// and log in after a restart without typing them again.
#include "FailingRename.h"
#include "KeyringEntry.h"
#include "WindowFixture.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "core/StoredColor.h"
#include "storage/PersonalDataTable.h"
#include "storage/Settings.h"
#include "ui/main/BidListViewModel.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainToolBars.h"
#include "ui/main/Session.h"
#include "ui/windows/FormSetting.h"
#include "ui/windows/LabelListEditor.h"
#include "ui/windows/LoginListEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Reads a whole file for byte-for-byte comparison. A missing or unreadable file gives an empty
// array, so a setting.ini that is still absent compares equal to one that was absent before.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists the stored accounts in insertion order (rowid) and marks the main one with a trailing "*".
// This is the same format listIds uses for the dialog's list, so the database and the dialog can
// be compared directly.
QStringList storedLoginIds()
{
    QStringList ids;
    // Reading the login table directly shows whether an OK or a Cancel reached the database,
    // independent of what the window shows.
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT LoginId, Main FROM T_LoginId ORDER BY rowid"));
    Db::Exec(q);
    while (q.next())
        ids << q.value(0).toString() + (q.value(1).toBool() ? QStringLiteral("*") : QString());
    return ids;
}

QString setting(const QString &key)
{
    return IniFile().ReadString(QStringLiteral("Setting"), key, QStringLiteral("<none>"));
}

} // namespace

// Each test opens the main window on the site double through WindowFixture, drives the settings
// dialog through its public widgets, and then checks setting.ini, the database, the keyring and
// the window's own values.
class TestFormSetting : public QObject
{
    Q_OBJECT
    // Unique per run: the test keyring is shared by the test programs.
    const QString m_first = QStringLiteral("u%1a").arg(QCoreApplication::applicationPid());
    // The ids are built from the process id, so two runs at the same time use different keyring
    // entries. init removes these two ids and the renamed variant used by
    // renameAndDeleteInTheDialog.
    const QString m_second = QStringLiteral("u%1b").arg(QCoreApplication::applicationPid());

    // Builds the site double's data: the sample fixture plus two accounts whose passwords match
    // the ones the tests type. Without these accounts the logins after a restart could not
    // succeed.
    QJsonObject site() const
    {
        QJsonObject fixture = SiteDouble::sampleFixture();
        QJsonArray accounts;
        // Each pair becomes one {"id", "password"} object in the "accounts" array.
        for (const auto &[id, password] : {std::pair{m_first, QStringLiteral("secret-one")},
                                           std::pair{m_second, QStringLiteral("secret-two")}})
            accounts.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("password"), password}});
        fixture.insert(QStringLiteral("accounts"), accounts);
        return fixture;
    }

    // Opens the dialog the way the user does, through the window's action. It returns null when
    // the window made no dialog or the dialog never got exposed, and callers QVERIFY the result.
    static TFormSetting *openDialog(WindowFixture &f)
    {
        f.window->Actions().ActionShowSetting->trigger();
        TFormSetting *d = f.window->SettingDialog();
        // Waiting for exposure makes sure later clicks reach a shown dialog.
        return d && QTest::qWaitForWindowExposed(d) ? d : nullptr;
    }

    // Gives an empty string when no message box is up. A comparison then fails with a readable
    // difference instead of dereferencing null.
    static QString messageText(TFormSetting *d)
    {
        return d->Message() ? d->Message()->text() : QString();
    }

    // Registers an account in the dialog's list only. Nothing reaches the database or the keyring
    // until OK succeeds, as the Cancel test shows.
    static void regist(TFormSetting *d, const QString &id, const QString &password)
    {
        d->LoginList->EditLoginId->setText(id);
        d->LoginList->EditLoginPass->setText(password);
        d->LoginList->ButtonLoginRegist->click();
    }

    // Returns the dialog's login list top to bottom, with "*" after the checked (main) item, in
    // the same format as storedLoginIds.
    static QStringList listIds(TFormSetting *d)
    {
        QStringList ids;
        for (int i = 0; i < d->LoginList->CheckListBoxLogin->count(); ++i) {
            const QListWidgetItem *item = d->LoginList->CheckListBoxLogin->item(i);
            ids << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral("*") : QString());
        }
        return ids;
    }

    // Checks the item whose text equals id exactly. A failed QVERIFY is recorded but only returns
    // from this helper, not from the calling test.
    static void check(TFormSetting *d, const QString &id)
    {
        const auto items = d->LoginList->CheckListBoxLogin->findItems(id, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        items.first()->setCheckState(Qt::Checked);
    }

private slots:
    // Runs before every test. It turns off any simulated keyring refusal left by a failed test and
    // deletes the keyring entries of all three ids, because the keyring outlives the test process.
    void init()
    {
        PasswordStore::SimulateRefusalFor(QString());
        for (const QString &id : {m_first, m_second, m_first + QStringLiteral("x")})
            PasswordStore::Remove(id);
    }

    void cancelKeepsEverythingAndOkWritesOnce()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        // Snapshot taken after the window opened, so that only the dialog's effect is measured.
        const QByteArray before = fileBytes(Tessaly::SettingFilePath());
        // The replacement counter is compared later: Cancel must leave it unchanged and OK must
        // raise it by exactly one.
        const int replaced = IniFile::ReplaceCount();

        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // The dialog opens on the personal-info page with the plain title; a refused OK changes
        // both, as emptyFlagMarkIsRefused shows.
        QCOMPARE(d->PageControl->currentIndex(), int(TFormSetting::PagePersonalInfo));
        QCOMPARE(d->windowTitle(), QStringLiteral("設定"));
        // The stripe colour controls follow the PR check box.
        QVERIFY(d->CheckBoxWholeTemplatePr->isChecked());
        QVERIFY(!d->ShapeBidBackColor->isHidden());
        // Unchecking PR hides the colour swatch and its change button.
        d->CheckBoxWholeTemplatePr->click();
        QVERIFY(d->ShapeBidBackColor->isHidden());
        QVERIFY(d->ButtonBidBackColorChenge->isHidden());
        d->CheckBoxWholeTaskTray->setChecked(true);
        d->CSpinEditLoginTaskTrayShowMessageTime->setValue(5);
        regist(d, m_first, QStringLiteral("secret-one"));
        d->EditPersonalName->setText(QStringLiteral("山田"));
        // Every control touched above is discarded by Cancel.
        d->ButtonCancel->click();
        // The QPointer turns null only when the dialog is deleted, which can happen after the
        // click returns, hence QTRY.
        QTRY_VERIFY(d.isNull());
        // Cancel writes nothing: setting.ini has the same bytes, no replacement happened, and no
        // account, personal name or keyring entry exists.
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), before);
        QCOMPARE(IniFile::ReplaceCount(), replaced);
        QCOMPARE(storedLoginIds(), QStringList());
        QCOMPARE(PersonalDataTable::Read().name, QString());
        // Starting from true proves that keyringEntry itself reported the entry as absent.
        bool found = true;
        keyringEntry(m_first, &found);
        QVERIFY(!found);

        // A second dialog must show the stored state, not the cancelled edits.
        d = openDialog(f);
        QVERIFY(d);
        // Nothing of the cancelled run came back.
        QVERIFY(!d->CheckBoxWholeTaskTray->isChecked());
        QCOMPARE(d->LoginList->CheckListBoxLogin->count(), 0);
        d->CheckBoxWholeTaskTray->setChecked(true);
        d->CheckBoxWholeTemplatePr->setChecked(false);
        // The spin box is in seconds and the stored value is in milliseconds: 5 becomes "5000" in
        // setting.ini and in the window's settings.
        d->CSpinEditLoginTaskTrayShowMessageTime->setValue(5);
        d->ComboBoxOperationStatusBarClick->setCurrentIndex(2);
        d->CheckBoxBidPriceComma->setChecked(true);
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());
        // All five changes are written in a single replacement of setting.ini.
        QCOMPARE(IniFile::ReplaceCount(), replaced + 1);
        QCOMPARE(setting(QStringLiteral("TaskTray")), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("PrInsert")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("LoginTaskTrayShowMessageTime")), QStringLiteral("5000"));
        QCOMPARE(setting(QStringLiteral("OperationStatusBarClick")), QStringLiteral("2"));
        // LoginAutoLogin was not touched, yet OK writes "1": the dialog's default is on and it is
        // saved with everything else.
        QCOMPARE(setting(QStringLiteral("LoginAutoLogin")), QStringLiteral("1"));
        // The window works with the new values at once.
        const MainWindowSettings &s = f.window->Settings();
        QVERIFY(s.TaskTray);
        QVERIFY(s.BidDPriceComma);
        QCOMPARE(s.OperationStatusBarClick, 2);
        QCOMPARE(s.LoginTaskTrayShowMessageTime, 5000);
        QVERIFY(!f.window->Widgets().PanelLeftButton->isVisible());
    }

    // "背景色変更" takes the colour dialog's choice (from the shown colour),
    // "デフォルト色" the default again; OK stores it and every list repaints
    // its even rows with it.
    void stripeColourChangedAndReset()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        // Reads the stripe colour that a frame's list model paints its even rows with.
        auto stripeOf = [](TFrameBid *frame) { return static_cast<BidListViewModel *>(frame->model())->stripe; };
        const QColor chosen(0x12, 0x34, 0x56);
        // In the first pass the chosen colour is kept. The second pass starts from that stored
        // colour and then resets it to the default, so both OK paths are checked against a changed
        // starting value.
        for (bool reset : {false, true}) {
            QPointer<TFormSetting> d = openDialog(f);
            QVERIFY(d);
            QVERIFY(!d->ButtonBidBackColorChenge->isHidden());
            QList<QColor> starts;
            // Replaces the colour dialog. It records the colour the dialog would start from and
            // answers with chosen.
            d->PickColor = [&](const QColor &start) {
                starts << start;
                return chosen;
            };
            d->ButtonBidBackColorChenge->click();
            // The first pass starts from the default. The second pass starts from the colour the
            // first pass stored, which shows that the dialog reads it back from the settings.
            QCOMPARE(starts, QList<QColor>{reset ? chosen : ColorFromStored(Settings::DefaultStripeColor)});
            // The label holds the colour in its stored integer form, which is the same form
            // written to BidBackColor.
            QCOMPARE(d->LabelBidBackColor->text(), QString::number(ColorToStored(chosen)));
            QCOMPARE(d->ShapeBidBackColor->palette().color(QPalette::Window), chosen);
            if (reset) {
                d->ButtonBidBackColorDefault->click();
                QCOMPARE(d->LabelBidBackColor->text(), QString::number(Settings::DefaultStripeColor));
                QCOMPARE(d->ShapeBidBackColor->palette().color(QPalette::Window),
                         ColorFromStored(Settings::DefaultStripeColor));
            }
            // A cancelled colour dialog changes nothing.
            d->PickColor = [](const QColor &) { return QColor(); };
            d->ButtonBidBackColorChenge->click();
            // The value that OK must store: the chosen colour in the first pass, the default after
            // the reset.
            const QColor expected = reset ? ColorFromStored(Settings::DefaultStripeColor) : chosen;
            QCOMPARE(d->ShapeBidBackColor->palette().color(QPalette::Window), expected);
            d->ButtonOk->click();
            QTRY_VERIFY(d.isNull());
            QCOMPARE(setting(QStringLiteral("BidBackColor")), QString::number(ColorToStored(expected)));
            // Every frame's model, not only the visible one, gets the new stripe colour.
            for (TFrameBid *frame : f.window->Frames())
                QCOMPARE(stripeOf(frame), expected);
        }
    }

    void emptyFlagMarkIsRefused()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        const QByteArray before = fileBytes(Tessaly::SettingFilePath());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // Flag choice 0 uses the mark text, so its edit is enabled and must not be empty.
        d->ComboBoxBidFlg->setCurrentIndex(0);
        QVERIFY(d->EditBidFlgStr->isEnabled());
        d->EditBidFlgStr->clear();
        d->ButtonOk->click();
        // The OK is refused with a message; the dialog switches to the bid page and shows the page
        // name in its title.
        QCOMPARE(messageText(d), QStringLiteral("フラグ指定文字を入力してください"));
        QCOMPARE(d->PageControl->currentIndex(), int(TFormSetting::PageBid));
        QCOMPARE(d->windowTitle(), QStringLiteral("設定　【落札】"));
        QVERIFY(d->isVisible());
        // The refused OK left setting.ini byte-for-byte unchanged.
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), before);

        // The message box is closed so the retried OK starts without it.
        d->Message()->close();
        d->EditBidFlgStr->setText(QStringLiteral("済"));
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());
        // The flag choice is stored as its index and the mark as typed. The window takes the mark
        // at once.
        QCOMPARE(setting(QStringLiteral("BidFlg")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("BidFlgString")), QStringLiteral("済"));
        QCOMPARE(f.window->Settings().BidFlgString, QStringLiteral("済"));
    }

    void labelLists()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // The first display-info list holds the seller-name labels and starts with one default
        // entry.
        LabelListEditor *sellerNames = d->DisplayInfoLists[0];
        QCOMPARE(sellerNames->Items(), QStringList{QStringLiteral("氏名：")});
        // The blank cases cover an ASCII space, an ideographic (full-width) space, and a mix of
        // both. The last case repeats the existing label.
        const QList<QPair<QString, QString>> refused = {
            {QStringLiteral(" "), QStringLiteral("空白文字は取得キーワードに出来ません")},
            {QStringLiteral("　"), QStringLiteral("空白文字は取得キーワードに出来ません")},
            {QStringLiteral(" 　 "), QStringLiteral("空白文字は取得キーワードに出来ません")},
            {QStringLiteral("氏名："), QStringLiteral("同一キーワードは追加出来ません")},
        };
        // Each refused label shows its message and leaves the list exactly as it was.
        for (const auto &[text, message] : refused) {
            sellerNames->Edit->setText(text);
            sellerNames->ButtonAdd->click();
            QCOMPARE(messageText(d), message);
            QCOMPARE(sellerNames->Items(), QStringList{QStringLiteral("氏名：")});
        }
        // A label with surrounding spaces is accepted and kept untrimmed, as the stored NameItem0
        // shows.
        sellerNames->Edit->setText(QStringLiteral(" お名前 "));
        sellerNames->ButtonAdd->click();
        // Up moves the new label first.
        sellerNames->List->setCurrentRow(1);
        sellerNames->ButtonUp->click();
        QCOMPARE(sellerNames->Items(), QStringList({QStringLiteral(" お名前 "), QStringLiteral("氏名：")}));
        // The selection follows the moved label to row 0.
        QCOMPARE(sellerNames->List->currentRow(), 0);
        // Address labels of the quotation lists, stored under AddressItem in
        // [SettingPersonalInfoQuotation].
        d->QuotationLists[2]->Edit->setText(QStringLiteral("ご住所"));
        d->QuotationLists[2]->ButtonAdd->click();
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());

        IniFile ini;
        // Each list is stored as numbered keys in list order, so the move above decides which
        // label is NameItem0.
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("NameItem0"), QString()),
                 QStringLiteral(" お名前 "));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("NameItem1"), QString()),
                 QStringLiteral("氏名："));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingPersonalInfoQuotation"), QStringLiteral("AddressItem0"), QString()),
                 QStringLiteral("ご住所"));
        // The window holds the lists in the same order without a restart.
        QCOMPARE(f.window->Settings().DisplayNameItems, QStringList({QStringLiteral(" お名前 "), QStringLiteral("氏名：")}));
        QCOMPARE(f.window->Settings().AddressItems, QStringList{QStringLiteral("ご住所")});
    }

    // A refused OK: the dialog stays open with its message and nothing is
    // written, neither setting.ini nor the database nor the login bar.
    void refusedSaveWritesNothing_data()
    {
        // lineBreak chooses the refusal: true puts a line break in the address, false makes the
        // keyring refuse m_first. message and page are the expected text and the page the dialog
        // then shows.
        QTest::addColumn<bool>("lineBreak");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::newRow("line break in the address") << true << "「住所」に改行" << int(TFormSetting::PagePersonalInfo);
        QTest::newRow("keyring refuses") << false << "キーリングに保存できませんでした" << int(TFormSetting::PageWhole);
    }
    void refusedSaveWritesNothing()
    {
        QFETCH(bool, lineBreak);
        QFETCH(QString, message);
        QFETCH(int, page);
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        const QByteArray before = fileBytes(Tessaly::SettingFilePath());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // Changes on several pages plus a registered account, so any partial write would show in
        // one of the checks below.
        d->CheckBoxWholeTaskTray->setChecked(true);
        d->EditPersonalName->setText(QStringLiteral("山田"));
        regist(d, m_first, QStringLiteral("secret-one"));
        if (lineBreak)
            d->EditPersonalAddress1->setText(QStringLiteral("東京都港区\n1-2-3"));
        // Moving to the general page first means that the line-break case proves the dialog turns
        // back to the personal-info page.
        d->SelectPage(TFormSetting::PageWhole, true);
        // An empty id means no refusal, so the keyring refuses only in the second row.
        PasswordStore::SimulateRefusalFor(lineBreak ? QString() : m_first);
        d->ButtonOk->click();
        // The outcome can arrive after the click returns, since the keyring answers
        // asynchronously. On failure the message is printed.
        QTRY_VERIFY2(messageText(d).contains(message), qPrintable(messageText(d)));
        // The refusal is turned off at once, so the checks below and later tests see a normal
        // keyring.
        PasswordStore::SimulateRefusalFor(QString());
        QCOMPARE(d->PageControl->currentIndex(), page);
        QVERIFY(d->isVisible());
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), before);
        QCOMPARE(storedLoginIds(), QStringList());
        QCOMPARE(PersonalDataTable::Read().name, QString());
        // The login bar of the main window did not receive the registered account.
        QCOMPARE(f.window->Bars().ComboBoxLoginId->count(), 0);
        bool found = true;
        // Nothing is left in the keyring, not even for an account whose password was not refused.
        keyringEntry(m_first, &found);
        QVERIFY(!found);
    }

    // While OK is carried out (the keyring answers slowly) the dialog takes
    // no input: キャンセル, OK again and Esc do nothing, and a close of the
    // dialog or of the main window waits for the outcome, then goes ahead.
    // Saved, the settings are all there; refused, nothing is, and the main
    // window's message list says so.
    void okTakesNoInputUntilItsOutcome_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("saved, the dialog closed meanwhile") << false << false;
        QTest::newRow("refused, the dialog closed meanwhile") << true << false;
        QTest::newRow("saved, the window closed meanwhile") << false << true;
    }
    void okTakesNoInputUntilItsOutcome()
    {
        QFETCH(bool, refused);
        QFETCH(bool, closeWindow);
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // Counts the finished signals: the dialog must finish exactly once, and only after the
        // outcome is known.
        QSignalSpy finished(d.data(), &QDialog::finished);
        d->CheckBoxWholeTaskTray->setChecked(true);
        regist(d, m_first, QStringLiteral("secret-one"));
        PasswordStore::SimulateRefusalFor(refused ? m_first : QString());
        // Holds back the keyring's answers, so the save stays in progress while the inputs below
        // are tried.
        PasswordStore::HoldAnswers(true);
        d->ButtonOk->click();
        // While saving, the whole dialog is disabled.
        QVERIFY(d->Saving());
        QVERIFY(!d->isEnabled());
        // Cancel, a second OK and Esc are all ignored while saving.
        d->ButtonCancel->click();
        d->ButtonOk->click();
        QTest::keyClick(d, Qt::Key_Escape);
        // The close request is accepted but put off until the save has its outcome.
        if (closeWindow)
            f.window->close();
        else
            d->close();
        // Lets any queued close or deletion run before the checks that prove nothing happened yet.
        QCoreApplication::processEvents();
        QVERIFY(d && d->isVisible() && d->Saving());
        QVERIFY(f.window->isVisible());
        QCOMPARE(finished.count(), 0);

        // Releasing the answers lets the save finish, after which the delayed close goes ahead.
        PasswordStore::HoldAnswers(false);
        QTRY_VERIFY(d.isNull());
        PasswordStore::SimulateRefusalFor(QString());
        QCOMPARE(finished.count(), 1);
        // A saved OK finishes with Accepted; a refused one finishes with Rejected.
        QCOMPARE(finished.at(0).at(0).toInt(), int(refused ? QDialog::Rejected : QDialog::Accepted));
        // Starting from false proves the lookup set the flag in the saved case.
        bool found = false;
        const QString stored = keyringEntry(m_first, &found);
        QCOMPARE(found, !refused);
        QCOMPARE(storedLoginIds(), refused ? QStringList() : QStringList{m_first});
        QCOMPARE(setting(QStringLiteral("TaskTray")), refused ? QStringLiteral("<none>") : QStringLiteral("1"));
        if (refused) {
            // With the dialog gone, the refusal is reported in the main window's message list.
            QVERIFY2(f.messages().contains(QStringLiteral("設定を保存できませんでした。")), qPrintable(f.messages().join('\n')));
        } else {
            QCOMPARE(stored, QStringLiteral("secret-one"));
            QVERIFY(f.window->Settings().TaskTray);
        }
        // A window close requested during the save is carried out once the save has ended.
        if (closeWindow)
            QTRY_VERIFY(!f.window->isVisible());
        else
            QVERIFY(f.window->isVisible());
    }

    // The final replacement of setting.ini fails: the dialog says so and stays
    // open, the keyring, the database and setting.ini are as before, the
    // window keeps its values, and nothing writes the options later (not the
    // window's close either).
    void failedReplacementLeavesEverythingAsItWas()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // Snapshot taken with the dialog open, just before the edits.
        const QByteArray before = fileBytes(Tessaly::SettingFilePath());
        d->CheckBoxWholeTaskTray->setChecked(true);
        d->EditPersonalName->setText(QStringLiteral("山田"));
        regist(d, m_first, QStringLiteral("secret-one"));
        // From here the replacement of setting.ini fails. It is reset as soon as the save has
        // ended, so later writes are unaffected.
        FailingRename::target() = "/setting.ini";
        d->ButtonOk->click();
        // Waits for the save to end, not for the dialog to close: it must stay open.
        QTRY_VERIFY(!d->Saving());
        FailingRename::target() = nullptr;
        // The message names the setting file's path.
        QVERIFY2(messageText(d).contains(Tessaly::SettingFilePath()), qPrintable(messageText(d)));
        QVERIFY(d->isVisible());
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), before);
        QCOMPARE(storedLoginIds(), QStringList());
        QCOMPARE(PersonalDataTable::Read().name, QString());
        // The keyring entry written during the save is gone again.
        bool found = true;
        keyringEntry(m_first, &found);
        QVERIFY(!found);
        // The window kept its old value, because nothing was applied.
        QVERIFY(!f.window->Settings().TaskTray);
        QCOMPARE(f.window->Bars().ComboBoxLoginId->count(), 0);

        // Cancel and then the window's close: neither may write the options held by the failed
        // save.
        d->ButtonCancel->click();
        QTRY_VERIFY(d.isNull());
        f.window->close();
        QCOMPARE(setting(QStringLiteral("TaskTray")), QStringLiteral("<none>"));
        QCOMPARE(storedLoginIds(), QStringList());
    }

    // A new user registers two accounts with their passwords and personal
    // data, restarts, and logs in with each from the login bar without typing
    // a password again; no password is in any file of the data folder.
    void registeredAccountsLogInAfterARestart()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // m_second is registered before m_first.
        regist(d, m_second, QStringLiteral("secret-two"));
        regist(d, m_first, QStringLiteral("secret-one"));
        // The password edit is emptied and never shows a stored password.
        QCOMPARE(d->LoginList->EditLoginPass->text(), QString());
        QCOMPARE(d->LoginList->EditLoginPass->echoMode(), QLineEdit::Password);
        // Only one item stays checked: checking m_first unchecks m_second.
        check(d, m_second);
        check(d, m_first);
        QCOMPARE(listIds(d), QStringList({m_first + QStringLiteral("*"), m_second}));
        // Unchecking the main item leaves no account checked; it is checked again before OK.
        d->LoginList->CheckListBoxLogin->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(listIds(d), QStringList({m_first, m_second}));
        check(d, m_first);
        // Quotes and an apostrophe in the personal data check that they are stored and read back
        // unchanged.
        const QString name = QStringLiteral("山田 \"太郎\"");
        const QString address = QStringLiteral("東京都港区'1-2-3");
        d->EditPersonalName->setText(name);
        d->EditPersonalAddress1->setText(address);
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());

        // The database keeps the dialog's order and main mark.
        QCOMPARE(storedLoginIds(), QStringList({m_first + QStringLiteral("*"), m_second}));
        QCOMPARE(PersonalDataTable::Read().name, name);
        QCOMPARE(PersonalDataTable::Read().address1, address);
        QComboBox *ids = f.window->Bars().ComboBoxLoginId;
        QCOMPARE(ids->count(), 2);
        QStringList menu;
        for (QAction *a : f.window->Actions().PopupMenuLogin->actions())
            menu << a->text();
        // Each account gets a popup-menu entry with an accelerator built from its position, for
        // example "&(0)" for the first.
        QCOMPARE(menu, QStringList({m_first + QStringLiteral("&(0)"), m_second + QStringLiteral("&(1)")}));
        // The running session holds the passwords in memory after OK.
        QCOMPARE(f.window->SessionState().RegisteredLogins.value(m_second), QStringLiteral("secret-two"));
        QCOMPARE(f.window->SessionState().MainLoginId, m_first);

        // Restart: the passwords come from the keyring; the main account logs
        // in by itself (automatic login is on by default in the dialog).
        f.window.reset();
        PasswordStore::ClearSession();
        QVERIFY(f.open());
        // Status field 5 shows the main account as logged in without any input, which is the
        // automatic login.
        QCOMPARE(f.window->StatusText(5), QStringLiteral("ログインID：") + m_first);
        for (const QString &id : {m_second, m_first}) {
            // Choosing an id in the login bar fills its password from the keyring.
            f.window->Bars().ComboBoxLoginId->setEditText(id);
            QVERIFY(!f.window->Bars().EditLoginPassword->text().isEmpty());
            f.window->ToolButtonLoginClick();
            // A login through the site double may take time, hence the 30-second limit.
            QTRY_COMPARE_WITH_TIMEOUT(f.window->StatusText(5), QStringLiteral("ログインID：") + id, 30000);
        }

        // No file of the data folder holds a password, in any encoding.
        f.window.reset();
        QDirIterator it(f.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray bytes = fileBytes(it.next());
            for (const QString &password : {QStringLiteral("secret-one"), QStringLiteral("secret-two")}) {
                // QString::utf16 gives UTF-16 in host byte order; both this and UTF-8 must be
                // absent from every file.
                const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
                QVERIFY2(!bytes.contains(password.toUtf8()) && !bytes.contains(utf16), qPrintable(it.filePath()));
            }
        }
    }

    void renameAndDeleteInTheDialog()
    {
        WindowFixture f(site());
        QVERIFY(f.ok() && f.open());
        QPointer<TFormSetting> d = openDialog(f);
        QVERIFY(d);
        // First saves both accounts, so the second dialog edits stored ones.
        regist(d, m_first, QStringLiteral("secret-one"));
        regist(d, m_second, QStringLiteral("secret-two"));
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());

        d = openDialog(f);
        QVERIFY(d);
        const QString renamed = m_first + QStringLiteral("x");
        // Renames the first row's account by entering a new id and pressing Change.
        d->LoginList->CheckListBoxLogin->setCurrentRow(0);
        d->LoginList->EditLoginId->setText(renamed);
        d->LoginList->ButtonLoginChange->click();
        // The last row must be m_second; it is deleted in the dialog.
        d->LoginList->CheckListBoxLogin->setCurrentRow(d->LoginList->CheckListBoxLogin->count() - 1);
        QCOMPARE(d->LoginList->CheckListBoxLogin->currentItem()->text(), m_second);
        d->LoginList->ButtonLoginDelete->click();
        // Only the renamed account is left, and it is unchecked.
        QCOMPARE(listIds(d), QStringList{renamed});
        d->ButtonOk->click();
        QTRY_VERIFY(d.isNull());

        QCOMPARE(storedLoginIds(), QStringList{renamed});
        bool found = false;
        // The password moved to the new id's keyring entry; the old id's and the deleted account's
        // entries are removed.
        QCOMPARE(keyringEntry(renamed, &found), QStringLiteral("secret-one"));
        QVERIFY(found);
        keyringEntry(m_first, &found);
        QVERIFY(!found);
        keyringEntry(m_second, &found);
        QVERIFY(!found);
        // The login bar and the session follow the rename and the deletion.
        QCOMPARE(f.window->Bars().ComboBoxLoginId->count(), 1);
        QCOMPARE(f.window->SessionState().RegisteredLogins.value(renamed), QStringLiteral("secret-one"));
    }
};

QTEST_MAIN(TestFormSetting)
#include "tst_formsetting.moc"
