/*
 * Fills navi templates for one auction and reads back its stored navi messages. readTemplate takes
 * the named template row, and ExpandTemplateText fills its placeholders. LoadTemplate then adds
 * the footer through WithFooter and copies the flags; ExpandTemplate stops before both.
 * NaviMessages and FocusRow serve the message list.
 */
#include "templates/DealNavi.h"

#include "core/Constants.h"
#include "storage/TemplateTables.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

struct StoredTemplate
{
    int subject = 0;
    QString message;
    TemplateFlags flags{};
};

StoredTemplate readTemplate(const QString &saveName)
{
    StoredTemplate t;
    // FolderFlg=0 skips folder rows, and ORDER BY rowid LIMIT 1 takes the oldest row when a name
    // repeats.
    QSqlQuery q = TemplateTables::Run(
        QStringLiteral("SELECT Subject,Message,FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg FROM T_NaviTemplate "
                       "WHERE SaveName=:DATA_SAVENAME AND FolderFlg=0 ORDER BY rowid LIMIT 1"),
        {{QStringLiteral(":DATA_SAVENAME"), saveName}});
    // With no row, subject stays 0, the message empty and every flag false.
    if (q.next()) {
        t.subject = q.value(0).toInt();
        t.message = q.value(1).toString();
        t.flags = TemplateFlagColumns::Read(q, 2);
    }
    return t;
}

int characterCount(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate right after a high one is the second half of one character and is not
        // counted. For example, 699 letters plus one emoji have size 701 but count 700, so the
        // footer is still added.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

} // namespace

NaviTemplateText DealNavi::LoadTemplate(const QString &auctionId, const QString &loginId,
                                        const QString &saveName) const
{
    const StoredTemplate stored = readTemplate(saveName);
    NaviTemplateText out;
    // Only the ExpandedText base is assigned here; subject and flags are set below.
    static_cast<ExpandedText &>(out) = ExpandTemplateText(stored.message, auctionId, loginId);
    out.text = WithFooter(out.text, PrInsert);
    out.subject = stored.subject;
    out.flags = stored.flags;
    return out;
}

NaviTemplateText DealNavi::ExpandTemplate(const QString &auctionId, const QString &loginId,
                                          const QString &saveName) const
{
    const StoredTemplate stored = readTemplate(saveName);
    NaviTemplateText out;
    static_cast<ExpandedText &>(out) = ExpandTemplateText(stored.message, auctionId, loginId);
    out.subject = stored.subject;
    return out;
}

QString DealNavi::WithFooter(const QString &text, bool prInsert)
{
    // The limit is measured on the text before the footer; the footer's own length is not counted.
    if (prInsert && characterCount(text) <= FooterLengthLimit)
        return text + Tessaly::MessageFooter();
    return text;
}

QVector<StoredNaviMessage> DealNavi::NaviMessages(const QString &auctionId, const QString &loginId) const
{
    QSqlQuery q = TemplateTables::Run(
        QStringLiteral("SELECT WriteId,Number,Subject,Message,WriteDate,RecFlg,UnsealingFlg FROM T_Navi "
                       "WHERE Aid=:WHERE_AID AND LoginId=:WHERE_LOGINID ORDER BY rowid"),
        {{QStringLiteral(":WHERE_AID"), auctionId}, {QStringLiteral(":WHERE_LOGINID"), loginId}});
    QVector<StoredNaviMessage> messages;
    while (q.next()) {
        StoredNaviMessage m;
        m.writeId = q.value(0).toString();
        m.number = q.value(1).toInt();
        m.subject = q.value(2).toString();
        m.message = q.value(3).toString();
        m.writeDate = q.value(4).toString();
        // A nonzero RecFlg marks a message from the seller, which ImageIndex uses to choose the
        // list image.
        m.received = q.value(5).toInt() != 0;
        m.opened = q.value(6).toInt() != 0;
        messages.append(m);
    }
    return messages;
}

int DealNavi::FocusRow(const QVector<StoredNaviMessage> &messages, int number)
{
    // A negative number means no message to focus; with repeated numbers the first position wins.
    if (number < 0)
        return -1;
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i].number == number)
            return i;
    }
    return -1;
}
