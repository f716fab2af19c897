/*
 * Carries the user's changes as single transactions. Run opens the transaction and lets the body
 * write and count rows into a shared StoreResult. It commits only when the body returns the empty
 * text; a refusal, a failed commit or a thrown Db::DatabaseError rolls everything back.
 * RunWithSettings adds an IniFile batch to a Run body, and RunStatement and UpdateEachAuction are
 * bodies built for it.
 */
#include "storage/UserWrite.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/IniFile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace UserWrite {

StoreResult Run(const std::function<QString(StoreResult &)> &body)
{
    StoreResult result;
    QSqlDatabase db = Db::MainConnection();
    if (!db.isOpen()) {
        result.message = QStringLiteral("データベースが開かれていません。");
        return result;
    }
    if (!db.transaction()) {
        result.message = QStringLiteral("別の処理がデータベースに書き込み中のため、変更できませんでした。"
                                        "しばらくしてからもう一度お試しください。");
        return result;
    }
    QString refusal;
    try {
        refusal = body(result);
        // The commit is tried only when the body kept its work; a refusal skips straight to the
        // rollback.
        if (refusal.isEmpty() && !db.commit()) {
            refusal = Db::FileFailureMessage(Db::LastResultCode(db), db.lastError().databaseText());
            if (refusal.isEmpty())
                refusal = QStringLiteral("データベースへの書き込みを確定できませんでした（%1）。")
                              .arg(db.lastError().text());
        }
    } catch (const Db::DatabaseError &e) {
        refusal = QString::fromUtf8(e.what());
    }
    if (refusal.isEmpty()) {
        result.ok = true;
        return result;
    }
    db.rollback();
    // A fresh StoreResult is returned, so any rows the body counted before failing are reported as
    // 0.
    return StoreResult{false, 0, refusal + QStringLiteral("\n何も変更していません。")};
}

StoreResult RunWithSettings(const std::function<QString(StoreResult &)> &body)
{
    IniFile::Batch batch;
    bool placed = false;
    StoreResult result = Run([&](StoreResult &r) {
        const QString refusal = body(r);
        if (!refusal.isEmpty())
            return refusal;
        QString error;
        // The new settings file is prepared whole, then put in place inside the body, just before
        // Run commits the rows.
        if (!batch.Prepare(&error) || !batch.CommitUndoable(&error))
            return error;
        // Marks that the file was replaced, so a later commit failure has to put the old one back.
        placed = true;
        return QString();
    });
    if (result.ok) {
        batch.Settle(true);
        return result;
    }
    QString notBack;
    // The old file is restored only when it was placed; if restoring fails, its text is appended
    // to the user's message.
    if (placed && !batch.Settle(false, &notBack))
        result.message += QLatin1Char('\n') + notBack;
    batch.Discard();
    return result;
}

StoreResult RunStatement(const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    return Run([&](StoreResult &r) {
        // rows is what this one statement affected.
        r.rows = BoundQuery::Run(sql, values).numRowsAffected();
        return QString();
    });
}

QString UpdateEachAuction(QSqlQuery &update, const QStringList &auctionIds, const QString &loginId,
                          StoreResult &r)
{
    QStringList missing;
    for (const QString &aid : auctionIds) {
        update.bindValue(QStringLiteral(":AID"), aid);
        Db::Exec(update);
        // An ID matching no row of the login is collected rather than stopping the loop, so every
        // missing one is counted and the others are still written.
        if (update.numRowsAffected() > 0)
            r.rows += update.numRowsAffected();
        else
            missing << aid;
    }
    if (missing.isEmpty())
        return QString();
    // At most three IDs are named; with five missing the text reads 5件 and three IDs followed by "
    // など".
    const QStringList shown = missing.mid(0, 3);
    return QStringLiteral("%1件の商品（%2%3）はログインID「%4」の落札データにありません。")
        .arg(missing.size())
        .arg(shown.join(QStringLiteral("、")), missing.size() > shown.size() ? QStringLiteral(" など") : QString(),
             loginId);
}

} // namespace UserWrite
