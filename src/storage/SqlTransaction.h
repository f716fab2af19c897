#pragma once
// One transaction on a connection: committed by Commit(), rolled back when the
// object goes out of scope without it (an exception on the way included), so a
// change made of several statements is stored whole or not at all.
#include <QSqlDatabase>
#include <QSqlError>

#include "storage/Database.h"

class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db) : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw Db::DatabaseError(QStringLiteral("データベースの操作を始められません: %1")
                                        .arg(m_db.lastError().text())
                                        .toStdString());
    }
    ~SqlTransaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void Commit()
    {
        if (!m_db.commit()) {
            const QString detail = m_db.lastError().text();
            const QString plain = Db::FileFailureMessage(Db::LastResultCode(m_db), m_db.lastError().databaseText());
            m_db.rollback();
            m_done = true;
            throw Db::DatabaseError((plain.isEmpty() ? QStringLiteral("データベースへの書き込みを確定できません: %1").arg(detail)
                                                     : plain).toStdString());
        }
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};
