#pragma once
// The seller of the current row: the seller panel at the top of the main
// window (show, clear, store name and mail address), the name and address
// picked out of a navi message, and the hand-over of an auction to the
// user's mail program ("メーラー起動(&B)", "メーラーに送る(&M)").
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QMenu;
class QPlainTextEdit;
class SellerPanel;
class ShellPort;
class TFrameBid;
struct MainWindowSettings;

class SellerController : public QObject
{
    Q_OBJECT
public:
    // `frames`: every list tab's frame; `activeFrame`: the active list tab's
    // (null on the navi tab); `activeMemo`: the message text of the active
    // context (the navi tab's, or the active frame's navi panel).
    SellerController(ShellPort &shell, SellerPanel &panel, const MainWindowSettings &settings,
                     std::function<QList<TFrameBid *>()> frames, std::function<TFrameBid *()> activeFrame,
                     std::function<QPlainTextEdit *()> activeMemo, QObject *parent = nullptr);

    // The seller of the current row: the name as the row shows it, the mail
    // address as stored (read once per seller and run).
    void ShowSellerInfo(const QString &sellerId, const QString &name);
    void ClearSellerInfo();
    // "保存": stores name and mail address as shown; every list shows the name.
    void SaveSellerInfo();

    // "出品者情報取得(&I)", or a navi message dropped on the panel: name and
    // mail address picked out of the active message text by the keyword
    // lists; nothing is stored until "保存".
    void CaptureSellerInfo();
    // The same for a text of the caller's (a message shown elsewhere).
    void CaptureFrom(const QString &message);
    // "氏名(&N)" / "メール(&M)" of the message pop-up: the selected part of the
    // active message text becomes the name (or address) and is stored.
    void TakeSelection(bool asName);

    // "メーラー起動(&B)": a new mail to the shown address.
    void MailerStart();
    // The "メーラーに送る(&M)" menus: one item per navi template.
    void BuildMailerMenus(const QList<QMenu *> &menus);
    // One template filled for the first selected row of the active list, as a
    // mail to its seller.
    void MailerSend(const QString &templateName);

    // Hands a "mailto:" address to the desktop; replaced by tests.
    std::function<bool(const QUrl &)> OpenUrl;

signals:
    // A seller's name was stored (the navi lists show it too).
    void sellerRenamed(const QString &sellerId, const QString &name);

private:
    QString storedMail(const QString &sellerId);

    ShellPort &m_shell;
    SellerPanel &m_panel;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<TFrameBid *()> m_activeFrame;
    std::function<QPlainTextEdit *()> m_activeMemo;
    QHash<QString, QString> m_mailCache;   // SellerMailCache
};
