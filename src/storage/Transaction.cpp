/*
 * Runs a body of statements as one transaction on the main connection. Any std::exception from the
 * body or a failed commit rolls back and becomes the returned reason; success returns the empty
 * text.
 */
#include "storage/Transaction.h"

#include "storage/Database.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <exception>

namespace Db {

QString InTransaction(const std::function<void()> &body)
{
    // A write made while another operation's transaction is open would be
    // undone with that one: it is refused instead.
    if (MainConnectionInTransaction())
        return QStringLiteral("他の処理がデータベースに書き込んでいるため、保存できませんでした。");
    QSqlDatabase db = MainConnection();
    if (!db.transaction())
        return QStringLiteral("データベースの操作に失敗しました: %1").arg(db.lastError().text());
    try {
        body();
        if (!db.commit()) {
            // A plain file-level message from the result code is preferred; the driver's text is
            // the fallback. Either way it is thrown so the catch below rolls back.
            const QString plain = FileFailureMessage(LastResultCode(db), db.lastError().databaseText());
            throw DatabaseError((plain.isEmpty() ? QStringLiteral("データベースの操作に失敗しました: %1").arg(db.lastError().text())
                                                 : plain).toStdString());
        }
    } catch (const std::exception &e) {
        db.rollback();
        const QString reason = QString::fromUtf8(e.what());
        // An exception with an empty what() still gives a non-empty reason, so callers can keep
        // testing emptiness for success.
        return reason.isEmpty() ? QStringLiteral("データベースの操作に失敗しました") : reason;
    }
    return QString();
}

} // namespace Db
