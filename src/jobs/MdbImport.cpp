/*
 * Turns a merge's results into text for the user and runs the command-line import. RunCommand
 * opens the main database, reads the file with JetFile::Read and merges it with MdbMerge::Merge.
 * It then prints SummaryLines, optionally stores the passwords and prints DoneText. Each failure
 * closes the database again, writes the reason to err and returns 1.
 */
#include "jobs/MdbImport.h"

#include "core/Constants.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"

#include <QTextStream>

namespace MdbImport {
namespace {

QString counts(const QString &what, const MdbMerge::Counts &c)
{
    // For example, what "タブ" with 2 added and 5 present gives "タブ 追加 2 件・既存 5 件".
    return QStringLiteral("%1 追加 %2 件・既存 %3 件").arg(what).arg(c.added).arg(c.present);
}

} // namespace

QStringList SummaryLines(const MdbMerge::Summary &s)
{
    QStringList lines;
    for (const MdbMerge::LoginCounts &l : s.logins) {
        // The second argument is empty for a login the database already knows, so the colon
        // follows the login directly.
        lines << QStringLiteral("%1%2：%3、%4、%5、%6")
                     .arg(l.loginId, l.newLogin ? QStringLiteral("（新しいログインID）") : QString(),
                          counts(QStringLiteral("落札データ"), l.deals), counts(QStringLiteral("メッセージ"), l.messages),
                          counts(QStringLiteral("フォルダ"), l.folders), counts(QStringLiteral("タブ"), l.tabs));
    }
    lines << QStringLiteral("全ログイン共通：%1、%2、%3、%4、%5")
                 .arg(counts(QStringLiteral("ナビテンプレート"), s.naviTemplates),
                      counts(QStringLiteral("評価テンプレート"), s.evaluationTemplates),
                      counts(QStringLiteral("出品者"), s.sellers), counts(QStringLiteral("ログインID"), s.accounts),
                      counts(QStringLiteral("個人情報"), s.personalData));
    if (s.rowsWithoutLogin > 0)
        lines << QStringLiteral("ログインIDのない %1 行は取り込みません。").arg(s.rowsWithoutLogin);
    return lines;
}

QStringList SavePasswords(const QVector<MdbMerge::PasswordOffer> &offers, QStringList *refused)
{
    QStringList saved;
    for (const MdbMerge::PasswordOffer &o : offers) {
        // Any result other than Refused counts as registered.
        if (PasswordStore::Save(o.loginId, o.password) == PasswordStore::Saved::Refused) {
            if (refused)
                *refused << o.loginId;
        } else {
            saved << o.loginId;
        }
    }
    return saved;
}

QString DoneText(const MdbMerge::Summary &s, const QStringList &registered, const QStringList &refused,
                 bool passwordsOffered)
{
    qint64 deals = 0, messages = 0;
    for (const MdbMerge::LoginCounts &l : s.logins) {
        deals += l.deals.added;
        messages += l.messages.added;
    }
    // rowsToAdd counts rows of every table, so an import that adds only sellers or accounts still
    // gets the longer text, with 0 deals and messages.
    if (s.rowsToAdd == 0)
        return QStringLiteral("追加するデータはありませんでした（すべて取り込み済みです）。");
    QString text = QStringLiteral("取り込みました（落札データ %1 件、メッセージ %2 件、テンプレート %3 件を追加）。")
                       .arg(deals)
                       .arg(messages)
                       .arg(s.naviTemplates.added + s.evaluationTemplates.added);
    if (!registered.isEmpty())
        text += QStringLiteral("\nパスワードをキーリングに登録したログインID：%1").arg(registered.join(QStringLiteral("、")));
    if (!refused.isEmpty())
        text += QStringLiteral("\nキーリングに登録できなかったログインID：%1（設定画面でパスワードを入力してください）")
                    .arg(refused.join(QStringLiteral("、")));
    // Only when passwords were not offered, because a run that offers them reports through
    // registered and refused instead.
    if (!passwordsOffered && s.passwords > 0)
        text += QStringLiteral("\n古いファイルのパスワードは登録していません。設定画面で入力してください。");
    return text;
}

int RunCommand(const QString &file, bool savePasswords, QTextStream &out, QTextStream &err)
{
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << QStringLiteral("「%1」を読んでいます…").arg(file) << Qt::endl;
    const JetFile::ReadResult read = JetFile::Read(file);
    if (!read.ok) {
        err << read.message << Qt::endl;
        Db::CloseMainDatabase();
        return 1;
    }
    // Merge opens its own connection to the same path while the main database stays open.
    const MdbMerge::Result merged = MdbMerge::Merge(read.contents, Tessaly::DatabaseFilePath());
    if (!merged.ok) {
        err << merged.message << Qt::endl;
        Db::CloseMainDatabase();
        return 1;
    }
    for (const QString &line : SummaryLines(merged.summary))
        out << line << Qt::endl;
    QStringList refused;
    // When passwords are not saved, the keyring is left alone and DoneText tells the user to enter
    // them in the settings.
    const QStringList registered = savePasswords ? SavePasswords(merged.passwords, &refused) : QStringList();
    out << DoneText(merged.summary, registered, refused, savePasswords) << Qt::endl;
    Db::CloseMainDatabase();
    return 0;
}

} // namespace MdbImport
