/*
 * Fills the seller panel from a row, saves the seller's name and mail to the display table, and
 * passes the new name to every list frame and, through sellerRenamed, to listeners. Name and mail
 * can also be taken from the active message memo, either the whole text or the selection. Mails
 * open through OpenUrl as mailto links, either plain or filled from a navi template for the deal
 * of the selected row. Stored mail addresses are cached per seller, and SaveSellerInfo keeps the
 * cache in step with what it writes.
 */
#include "ui/main/SellerController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/MailtoUrl.h"
#include "core/SellerCapture.h"
#include "storage/MainWindowSettings.h"
#include "storage/NaviTemplateTable.h"
#include "storage/TableDisplayMaster.h"
#include "templates/DealNavi.h"
#include "ui/main/FrameBid.h"
#include "ui/main/SellerPanel.h"
#include "ui/main/ShellPort.h"

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <exception>

SellerController::SellerController(ShellPort &shell, SellerPanel &panel, const MainWindowSettings &settings,
                                   std::function<QList<TFrameBid *>()> frames,
                                   std::function<TFrameBid *()> activeFrame,
                                   std::function<QPlainTextEdit *()> activeMemo, QObject *parent)
    : QObject(parent), m_shell(shell), m_panel(panel), m_settings(settings), m_frames(std::move(frames)),
      m_activeFrame(std::move(activeFrame)), m_activeMemo(std::move(activeMemo))
{
    // OpenUrl can be replaced; by default the desktop handles the mailto link.
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    connect(&m_panel, &SellerPanel::saveRequested, this, &SellerController::SaveSellerInfo);
    connect(&m_panel, &SellerPanel::messageDropped, this, &SellerController::CaptureSellerInfo);
}

QString SellerController::storedMail(const QString &sellerId)
{
    // A cached address is returned without reading the table; an empty address is cached too, so a
    // seller with no mail is read only once.
    auto it = m_mailCache.constFind(sellerId);
    if (it != m_mailCache.constEnd())
        return it.value();
    QString mail;
    try {
        mail = TableDisplayMaster::Read(sellerId).mail;
    } catch (const std::exception &) {
        // A failed read is not cached, so the next call tries the table again.
        return QString();   // no database: the panel shows the row's data only
    }
    m_mailCache.insert(sellerId, mail);
    return mail;
}

void SellerController::ShowSellerInfo(const QString &sellerId, const QString &name)
{
    m_panel.EditDisplayId->setText(sellerId);
    m_panel.EditDisplayName->setText(name);
    // An empty seller ID clears the mail field without touching the cache or the table.
    m_panel.EditDisplayMail->setText(sellerId.isEmpty() ? QString() : storedMail(sellerId));
    // The cursors go to the start so that long values show their beginning.
    for (QLineEdit *e : {m_panel.EditDisplayId, m_panel.EditDisplayName, m_panel.EditDisplayMail})
        e->setCursorPosition(0);
}

void SellerController::ClearSellerInfo()
{
    m_panel.EditDisplayId->clear();
    m_panel.EditDisplayName->clear();
    m_panel.EditDisplayMail->clear();
}

void SellerController::SaveSellerInfo()
{
    const QString id = m_panel.EditDisplayId->text();
    // Nothing is saved without a seller ID.
    if (id.isEmpty())
        return;
    const QString name = m_panel.EditDisplayName->text();
    const QString mail = m_panel.EditDisplayMail->text();
    const StoreResult stored = TableDisplayMaster::Save(id, name, mail);
    if (!stored.ok) {
        m_shell.ShowError(QStringLiteral("出品者情報保存"), stored.message);
        return;
    }
    // The cache takes the saved mail so the next ShowSellerInfo shows it without a read; after a
    // failed save neither the cache nor the rows change.
    m_mailCache.insert(id, mail);
    // Every frame renames its rows of this seller before listeners hear of the new name.
    for (TFrameBid *f : m_frames())
        f->RenameSellerInRows(id, name);
    emit sellerRenamed(id, name);
}

void SellerController::CaptureSellerInfo()
{
    if (QPlainTextEdit *memo = m_activeMemo())
        CaptureFrom(memo->toPlainText());
}

void SellerController::CaptureFrom(const QString &message)
{
    // Only the values found replace the fields; nothing is saved here, and saving is left to the
    // panel's save request.
    const CapturedSeller found = ::CaptureSellerInfo(message, m_settings.DisplayNameItems, m_settings.DisplayMailItems);
    if (!found.name.isEmpty())
        m_panel.EditDisplayName->setText(found.name);
    if (!found.mail.isEmpty())
        m_panel.EditDisplayMail->setText(found.mail);
}

void SellerController::TakeSelection(bool asName)
{
    QPlainTextEdit *memo = m_activeMemo();
    if (!memo)
        return;
    // A selection over several lines arrives with paragraph separators.
    const QString selected = memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    (asName ? m_panel.EditDisplayName : m_panel.EditDisplayMail)->setText(selected);
    SaveSellerInfo();
}

void SellerController::MailerStart()
{
    const QString mail = m_panel.EditDisplayMail->text();
    // An empty mail field opens nothing.
    if (!mail.isEmpty())
        OpenUrl(BuildMailtoUrl(mail));
}

void SellerController::BuildMailerMenus(const QList<QMenu *> &menus)
{
    QStringList names;
    try {
        // Only templates, not folders, become items, in the table's tree order; a read failure
        // leaves the menus empty and writes a message.
        for (const NaviTemplateRow &row : NaviTemplateTable().TreeOrder())
            if (!row.folder)
                names.append(row.saveName);
    } catch (const std::exception &e) {
        m_shell.AddMessage(QStringLiteral("ナビテンプレートを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    for (QMenu *menu : menus) {
        menu->clear();
        for (const QString &name : names) {
            QString caption = name;
            // Ampersands are doubled so they are shown instead of becoming mnemonics; the data and
            // the callback keep the real name.
            QAction *item = menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
            item->setData(name);
            connect(item, &QAction::triggered, this, [this, name] { MailerSend(name); });
        }
        // Each menu is enabled even when there is no template.
        menu->menuAction()->setEnabled(true);
    }
}

void SellerController::MailerSend(const QString &templateName)
{
    TFrameBid *frame = m_activeFrame();
    if (!frame)
        return;
    const QList<int> rows = frame->selectedRows();
    if (rows.isEmpty())
        return;
    // The deal is taken now: the list may be refilled while a box is open.
    const BidListRow &row = frame->model()->row(rows.first());
    const QString aid = row.sub[BidColumn::Aid];
    const QString title = row.sub[BidColumn::Title];
    const QString sellerId = row.sub[BidColumn::DisplayId];
    const QString loginId = frame->loginId();

    NaviTemplateText message;
    QString address;
    try {
        // Both the expansion and the address read can throw; either failure writes a message and
        // opens no mail.
        message = DealNavi().ExpandTemplate(aid, loginId, templateName);
        address = TableDisplayMaster::Read(sellerId).mail;
    } catch (const std::exception &e) {
        m_shell.AddMessage(QStringLiteral("メールを作成できませんでした：") + QString::fromUtf8(e.what()));
        return;
    }
    // A placeholder without a value is reported; the text goes out as filled.
    if (message.error) {
        for (const QString &line : message.errorLines)
            m_shell.AddMessage(line);
        // The error box appears only with the NaviKeywordErrorMsg setting, while the lines always
        // go to the message list.
        if (m_settings.NaviKeywordErrorMsg)
            m_shell.ShowError(QStringLiteral("キーワード変換エラー"), message.ErrorText());
    }
    // Unlike MailerStart, the address is not checked for being empty before the link is built;
    // MailEncloses is passed on to BuildMailtoUrl.
    OpenUrl(BuildMailtoUrl(address, title, message.text, m_settings.MailEncloses));
}
