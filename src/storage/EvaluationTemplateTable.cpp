/*
 * Reads and writes the evaluation templates, with SortNumber as the list order. Save checks the
 * name and rating, then updates an existing row in place or inserts one after the current highest
 * number. Remove and StoreOrder rewrite the SortNumbers through writeOrder inside a transaction on
 * the main connection, so a removal or reorder is committed as one step. MoveTo builds on Names
 * and StoreOrder.
 */
#include "storage/EvaluationTemplateTable.h"

#include "storage/Database.h"
#include "storage/SqlTransaction.h"
#include "storage/TemplateTables.h"

#include <QSqlQuery>
#include <QVariant>

const QStringList &EvaluationTemplateTable::Ratings()
{
    // A stored Evaluation is an index into this list, so reordering or inserting entries would
    // change what existing rows mean.
    static const QStringList ratings = {QStringLiteral("非常に良い"), QStringLiteral("良い"),
                                        QStringLiteral("どちらでもない"), QStringLiteral("悪い"),
                                        QStringLiteral("非常に悪い")};
    return ratings;
}

QStringList EvaluationTemplateTable::Names() const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT SaveName FROM T_EvaluationTemplate ORDER BY SortNumber,rowid"));
    Db::Exec(q);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool EvaluationTemplateTable::Find(const QString &name, EvaluationTemplateRow *row) const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT SaveName,Evaluation,Message,SortNumber,FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg "
        "FROM T_EvaluationTemplate WHERE SaveName=:DATA_SAVENAME ORDER BY rowid"));
    q.bindValue(QStringLiteral(":DATA_SAVENAME"), name);
    Db::Exec(q);
    // When several rows share one name, ORDER BY rowid makes the oldest of them the answer.
    if (!q.next())
        return false;
    if (row) {
        row->saveName = q.value(0).toString();
        // A NULL Evaluation becomes -1 rather than 0, because 0 is a real rating.
        row->evaluation = q.value(1).isNull() ? -1 : q.value(1).toInt();
        row->message = q.value(2).toString();
        row->sortNumber = q.value(3).toInt();
        row->flags = TemplateFlagColumns::Read(q, 4);
    }
    return true;
}

EvaluationTemplateTable::SaveResult EvaluationTemplateTable::Save(const QString &name, int evaluation,
                                                                  const QString &message,
                                                                  const TemplateFlags &flags, QString *error)
{
    if (name.isEmpty()) {
        TemplateTables::Refuse(error, QStringLiteral("保存名が入力されていません"));
        return SaveResult::Refused;
    }
    if (evaluation < 0 || evaluation >= Ratings().size()) {
        TemplateTables::Refuse(error, QStringLiteral("評価が選択されていません"));
        return SaveResult::Refused;
    }
    // Existence picks the statement. The UPDATE leaves SortNumber alone, so an overwritten
    // template keeps its place.
    const bool exists = Find(name, nullptr);
    QSqlQuery q;
    if (exists) {
        q = Db::CreateQuery(QStringLiteral(
            "UPDATE T_EvaluationTemplate SET Evaluation=:DATA_EVA,Message=:DATA_MSG,"
            "FirstFlg=:DATA_FIRST_FLG,PaymentFlg=:DATA_PAYMENT_FLG,ReceiptFlg=:DATA_RECEIPT_FLG,"
            "EvaluationFlg=:DATA_EVALUATION_FLG,EndFlg=:DATA_END_FLG WHERE SaveName=:DATA_SAVENAME"));
    } else {
        // The subquery puts a new template last: an empty table gives 0, and a highest SortNumber
        // of 4 gives 5.
        q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_EvaluationTemplate (SaveName,Evaluation,Message,SortNumber,"
            "FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg) "
            "VALUES(:DATA_SAVENAME,:DATA_EVA,:DATA_MSG,"
            "(SELECT COALESCE(MAX(SortNumber)+1,0) FROM T_EvaluationTemplate),"
            ":DATA_FIRST_FLG,:DATA_PAYMENT_FLG,:DATA_RECEIPT_FLG,:DATA_EVALUATION_FLG,:DATA_END_FLG)"));
    }
    // Both statements use the same parameter names, so one set of bindings serves either.
    q.bindValue(QStringLiteral(":DATA_SAVENAME"), name);
    q.bindValue(QStringLiteral(":DATA_EVA"), evaluation);
    q.bindValue(QStringLiteral(":DATA_MSG"), message);
    TemplateFlagColumns::Bind(q, flags);
    Db::Exec(q);
    return exists ? SaveResult::Overwritten : SaveResult::Added;
}

bool EvaluationTemplateTable::Rename(const QString &oldName, const QString &newName, QString *error)
{
    return TemplateTables::Rename(QStringLiteral("T_EvaluationTemplate"), QStringLiteral("SaveName"), oldName, newName,
                                  error);
}

bool EvaluationTemplateTable::Remove(const QString &name)
{
    SqlTransaction t(Db::MainConnection());
    const QSqlQuery q = TemplateTables::Run(QStringLiteral("DELETE FROM T_EvaluationTemplate WHERE SaveName=:DATA_SAVENAME"),
                                           {{QStringLiteral(":DATA_SAVENAME"), name}});
    const bool removed = q.numRowsAffected() > 0;
    // Renumbering from the remaining names closes the gap: with A, B and C at 0, 1 and 2, removing
    // B leaves A at 0 and C at 1.
    writeOrder(Names());
    // The delete and the renumbering are committed together.
    t.Commit();
    return removed;
}

void EvaluationTemplateTable::StoreOrder(const QStringList &names)
{
    SqlTransaction t(Db::MainConnection());
    writeOrder(names);
    t.Commit();
}

void EvaluationTemplateTable::writeOrder(const QStringList &names) const
{
    // Named templates first, in the given order, then the rest in their
    // stored order.
    QStringList order;
    // Only the first occurrence of a duplicated name counts. For example, names B, A with A, B, C
    // stored give the order B, A, C, which becomes SortNumbers 0, 1 and 2.
    for (const QString &n : names) {
        if (!order.contains(n))
            order << n;
    }
    for (const QString &n : Names()) {
        if (!order.contains(n))
            order << n;
    }
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "UPDATE T_EvaluationTemplate SET SortNumber=:DATA_SORT_NUMBER WHERE SaveName=:DATA_SAVENAME"));
    // The statement is prepared once and bound again for each position.
    for (int i = 0; i < order.size(); ++i) {
        q.bindValue(QStringLiteral(":DATA_SORT_NUMBER"), i);
        q.bindValue(QStringLiteral(":DATA_SAVENAME"), order[i]);
        Db::Exec(q);
    }
}

bool EvaluationTemplateTable::MoveTo(int from, int to)
{
    QStringList names = Names();
    // Out-of-range positions leave the table untouched and return false. When from equals to,
    // nothing is written but the call still succeeds.
    if (from < 0 || from >= names.size() || to < 0 || to >= names.size())
        return false;
    if (from != to) {
        // move takes the item out and inserts it at `to`: A, B, C with from 0 and to 2 gives B, C,
        // A.
        names.move(from, to);
        StoreOrder(names);
    }
    return true;
}
