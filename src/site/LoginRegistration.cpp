#include "site/LoginRegistration.h"

#include "site/PasswordStore.h"

#include <algorithm>

void LoginRegistration::Load(const QMap<QString, QString> &known)
{
    m_known = known;
    m_entries.clear();
    m_removedKeys.clear();
    m_undo.clear();
    m_mainId.clear();
    m_changed = false;
    m_runOnly = false;
    for (const LoginIdTable::RegisteredLogin &r : LoginIdTable::ReadAll()) {
        // A second row of the same ID (a hand-edited table) adds nothing.
        if (indexOf(r.loginId, Qt::CaseInsensitive) >= 0)
            continue;
        m_entries.append({r.loginId, r.loginId, QString(), false});
        if (r.main)
            m_mainId = r.loginId;
    }
    sort();
}

QStringList LoginRegistration::Ids() const
{
    QStringList ids;
    for (const Entry &e : m_entries)
        ids << e.id;
    return ids;
}

void LoginRegistration::SetMain(const QString &id)
{
    const QString main = indexOf(id, Qt::CaseSensitive) >= 0 ? id : QString();
    if (main == m_mainId)
        return;
    m_mainId = main;
    m_changed = true;
}

int LoginRegistration::indexOf(const QString &id, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).id.compare(id, cs) == 0)
            return i;
    return -1;
}

QString LoginRegistration::duplicateMessage(const QString &id, int except) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i != except && m_entries.at(i).id.compare(id, Qt::CaseInsensitive) == 0)
            return QStringLiteral("ログインID「%1」は「%2」として登録済みです。").arg(id, m_entries.at(i).id);
    }
    return QString();
}

void LoginRegistration::sort()
{
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
}

QString LoginRegistration::Register(const QString &typedId, const QString &password)
{
    const QString id = typedId.trimmed();
    if (id.isEmpty())
        return QStringLiteral("ログインIDを入力してください。");
    if (password.isEmpty())
        return QStringLiteral("パスワードを入力してください。");
    const int same = indexOf(id, Qt::CaseSensitive);
    if (same >= 0) {
        m_entries[same].password = password;
        m_entries[same].typed = true;
        m_changed = true;
        return QString();
    }
    const QString duplicate = duplicateMessage(id, -1);
    if (!duplicate.isEmpty())
        return duplicate;
    m_entries.append({id, QString(), password, true});
    sort();
    m_changed = true;
    return QString();
}

QString LoginRegistration::Rename(const QString &oldId, const QString &typedId, const QString &password)
{
    const int index = indexOf(oldId, Qt::CaseSensitive);
    if (index < 0)
        return QStringLiteral("変更するログインIDを一覧から選んでください。");
    const QString id = typedId.trimmed();
    if (id.isEmpty())
        return QStringLiteral("ログインIDを入力してください。");
    const QString duplicate = duplicateMessage(id, index);
    if (!duplicate.isEmpty())
        return duplicate;
    if (id == oldId && password.isEmpty())
        return QString();
    Entry &e = m_entries[index];
    e.id = id;
    if (!password.isEmpty()) {
        e.password = password;
        e.typed = true;
    }
    if (m_mainId == oldId)
        m_mainId = id;
    sort();
    m_changed = true;
    return QString();
}

void LoginRegistration::Remove(const QString &id)
{
    const int index = indexOf(id, Qt::CaseSensitive);
    if (index < 0)
        return;
    if (!m_entries.at(index).origin.isEmpty())
        m_removedKeys << m_entries.at(index).origin;
    if (m_mainId == id)
        m_mainId.clear();
    m_entries.remove(index);
    m_changed = true;
}

QString LoginRegistration::currentPassword(const Entry &e) const
{
    if (e.typed || !e.password.isEmpty())
        return e.password;
    if (e.origin.isEmpty())
        return QString();
    const QString known = m_known.value(e.origin);
    return known.isEmpty() ? PasswordStore::Read(e.origin) : known;
}

QString LoginRegistration::StorePasswords()
{
    m_undo.clear();
    m_runOnly = false;
    for (Entry &e : m_entries) {
        const bool moves = !e.origin.isEmpty() && e.origin != e.id;
        if (!e.typed && !moves)
            continue;
        const QString password = currentPassword(e);
        if (password.isEmpty())
            continue;   // nothing known to move
        // What the key holds now, to put it back if a later step fails.
        Undo undo{e.id, false, m_known.value(e.id)};
        undo.hadOld = !undo.old.isEmpty();
        if (!undo.hadOld)
            undo.old = PasswordStore::Read(e.id, &undo.hadOld);
        QString reason;
        const PasswordStore::Saved saved = PasswordStore::Save(e.id, password, &reason);
        if (saved == PasswordStore::Saved::Refused) {
            const QString notUndone = UndoPasswords();
            return QStringLiteral("ログインID「%1」のパスワードをキーリングに保存できませんでした。%2\n"
                                  "設定は何も保存していません。%3")
                .arg(e.id, reason, notUndone.isEmpty() ? QString() : QLatin1Char('\n') + notUndone);
        }
        if (saved == PasswordStore::Saved::ForThisRun)
            m_runOnly = true;
        e.password = password;
        m_undo.append(undo);
    }
    return QString();
}

QVector<LoginIdTable::RegisteredLogin> LoginRegistration::Rows() const
{
    QVector<LoginIdTable::RegisteredLogin> rows;
    for (const Entry &e : m_entries)
        rows.append({e.id, !m_mainId.isEmpty() && e.id == m_mainId});
    return rows;
}

QString LoginRegistration::UndoPasswords()
{
    QStringList failed;
    for (auto it = m_undo.crbegin(); it != m_undo.crend(); ++it) {
        const bool back = it->hadOld ? PasswordStore::Write(it->key, it->old) : PasswordStore::Remove(it->key);
        if (!back && PasswordStore::Available())
            failed << it->key;
    }
    m_undo.clear();
    if (failed.isEmpty())
        return QString();
    return QStringLiteral("ログインID（%1）のキーリングのパスワードを元に戻せませんでした。")
        .arg(failed.join(QStringLiteral("、")));
}

QString LoginRegistration::ForgetRemoved()
{
    QStringList keys = m_removedKeys;
    for (const Entry &e : m_entries)
        if (!e.origin.isEmpty() && e.origin != e.id)
            keys << e.origin;
    QStringList failed;
    for (const QString &key : std::as_const(keys)) {
        // An ID registered again under the same name keeps its new entry.
        if (indexOf(key, Qt::CaseSensitive) >= 0)
            continue;
        if (!PasswordStore::Remove(key))
            failed << key;
    }
    m_removedKeys.clear();
    if (failed.isEmpty())
        return QString();
    return QStringLiteral("削除したログインID（%1）のパスワードをキーリングから消せませんでした。"
                          "キーリングの管理画面から消してください。")
        .arg(failed.join(QStringLiteral("、")));
}

QMap<QString, QString> LoginRegistration::Passwords() const
{
    QMap<QString, QString> passwords;
    for (const Entry &e : m_entries)
        passwords.insert(e.id, e.typed || !e.password.isEmpty() ? e.password : m_known.value(e.origin));
    return passwords;
}
