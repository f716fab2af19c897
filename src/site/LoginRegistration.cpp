/*
 * Keeps an editable list of registered login IDs, where each entry holds its current ID, the ID it
 * was loaded under (its origin, empty for new entries), a password and whether that password was
 * typed, plus the main ID. Load fills the list from LoginIdTable and from a map of known passwords
 * keyed by loaded ID. Register, Rename, Remove and SetMain change only memory and set m_changed.
 * StorePasswords then writes typed or moved passwords to the keyring one entry at a time,
 * recording what each key held so UndoPasswords can restore it, and ForgetRemoved deletes the keys
 * of removed and renamed IDs.
 */
#include "site/LoginRegistration.h"

#include "site/PasswordStore.h"

#include <algorithm>
#include <memory>
#include <utility>

void LoginRegistration::Load(const QMap<QString, QString> &known)
{
    m_known = known;
    // Edits, queued key removals and undo records from an earlier Load never carry over into the
    // new list.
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
        // A loaded row starts with origin equal to its ID and no password; the password is found
        // later through m_known or the keyring, under the origin.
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
    // An ID not in the list (compared exactly) clears the main ID instead of being ignored.
    const QString main = indexOf(id, Qt::CaseSensitive) >= 0 ? id : QString();
    // Setting the value it already has does not mark the list changed.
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
    // QString ordering compares UTF-16 code units, so "Zed" sorts before "abc".
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
}

QString LoginRegistration::Register(const QString &typedId, const QString &password)
{
    const QString id = typedId.trimmed();
    if (id.isEmpty())
        return QStringLiteral("ログインIDを入力してください。");
    if (password.isEmpty())
        return QStringLiteral("パスワードを入力してください。");
    // Registering an exact existing ID again only replaces its password.
    const int same = indexOf(id, Qt::CaseSensitive);
    if (same >= 0) {
        m_entries[same].password = password;
        m_entries[same].typed = true;
        m_changed = true;
        return QString();
    }
    // A match differing only in case is refused: with "Taro" listed, typing "taro" names "Taro" in
    // the message.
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
    // The entry itself is excluded, so "Taro" may be renamed to "taro".
    const QString duplicate = duplicateMessage(id, index);
    if (!duplicate.isEmpty())
        return duplicate;
    // Same ID and no new password: nothing changes and m_changed stays as it was.
    if (id == oldId && password.isEmpty())
        return QString();
    Entry &e = m_entries[index];
    e.id = id;
    if (!password.isEmpty()) {
        e.password = password;
        e.typed = true;
    }
    // The main mark follows the entry to its new ID.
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
    // Only entries loaded from the table have a keyring key to forget; new ones have no origin.
    if (!m_entries.at(index).origin.isEmpty())
        m_removedKeys << m_entries.at(index).origin;
    if (m_mainId == id)
        m_mainId.clear();
    m_entries.remove(index);
    m_changed = true;
}

namespace {

// Runs step(i, next) for i = 0 … count − 1, each once the one before called
// its `next`, then `finished`. A step that does not call `next` ends the walk.
void inTurn(int count, const std::function<void(int, const std::function<void()> &)> &step,
            const std::function<void()> &finished)
{
    auto walk = std::make_shared<std::function<void(int)>>();
    // The function holds itself only weakly, so there is no ownership cycle. The local `walk`
    // keeps it alive during the synchronous calls, and after that only pending `next` callbacks
    // do.
    std::weak_ptr<std::function<void(int)>> weak = walk;
    *walk = [weak, count, step, finished](int i) {
        // With count 0, `finished` runs at once.
        if (i >= count) {
            finished();
            return;
        }
        // Whoever holds `next` (a keyring answer on its way) keeps the walk.
        auto self = weak.lock();
        step(i, [self, i] { (*self)(i + 1); });
    };
    (*walk)(0);
}

} // namespace

void LoginRegistration::currentPassword(const Entry &e, QObject *context,
                                        const std::function<void(const QString &)> &done) const
{
    // A typed or already stored password comes first, then the one known under the origin, and
    // only then a keyring read.
    if (e.typed || !e.password.isEmpty()) {
        done(e.password);
        return;
    }
    const QString known = m_known.value(e.origin);
    if (e.origin.isEmpty() || !known.isEmpty()) {
        done(known);
        return;
    }
    // The found flag is dropped: a missing key gives an empty password.
    PasswordStore::ReadLater(e.origin, context, [done](const QString &password, bool) { done(password); });
}

void LoginRegistration::StorePasswords(QObject *context, const Answer &done)
{
    m_undo.clear();
    m_runOnly = false;
    auto step = [this, context, done](int index, const std::function<void()> &next) {
        const Entry &e = m_entries.at(index);
        // An entry loaded as "taro" and renamed to "jiro" has origin "taro" and ID "jiro", so its
        // password must be written under "jiro".
        const bool moves = !e.origin.isEmpty() && e.origin != e.id;
        if (!e.typed && !moves) {
            next();
            return;
        }
        currentPassword(e, context, [this, context, done, index, next](const QString &password) {
            if (password.isEmpty()) {
                // `next` is still called, so the walk goes on to the next entry.
                next();   // nothing known to move
                return;
            }
            const QString id = m_entries.at(index).id;
            // What the key holds now, to put it back if a later step fails.
            auto save = [this, context, done, index, next, id, password](bool hadOld, const QString &old) {
                PasswordStore::SaveLater(id, password, context, [=](PasswordStore::Saved saved, const QString &reason) {
                    // `next` is not called, so the walk stops here. The saves made so far are
                    // undone before the error is reported.
                    if (saved == PasswordStore::Saved::Refused) {
                        UndoPasswords(context, [done, id, reason](const QString &notUndone) {
                            done(QStringLiteral("ログインID「%1」のパスワードをキーリングに保存できませんでした。%2\n"
                                                "設定は何も保存していません。%3")
                                     .arg(id, reason, notUndone.isEmpty() ? QString() : QLatin1Char('\n') + notUndone));
                        });
                        return;
                    }
                    // The keyring kept the password only for this run, which m_runOnly records.
                    if (saved == PasswordStore::Saved::ForThisRun)
                        m_runOnly = true;
                    // Kept in the entry so that Passwords and currentPassword answer without the
                    // keyring.
                    m_entries[index].password = password;
                    m_undo.append({id, hadOld, old});
                    next();
                });
            };
            // m_known is keyed by loaded IDs, so a value here means the key for `id` already held
            // a password.
            const QString known = m_known.value(id);
            if (!known.isEmpty())
                save(true, known);
            else
                PasswordStore::ReadLater(id, context, [save](const QString &old, bool found) { save(found, old); });
        });
    };
    inTurn(m_entries.size(), step, [done] { done(QString()); });
}

QVector<LoginIdTable::RegisteredLogin> LoginRegistration::Rows() const
{
    QVector<LoginIdTable::RegisteredLogin> rows;
    for (const Entry &e : m_entries)
        rows.append({e.id, !m_mainId.isEmpty() && e.id == m_mainId});
    return rows;
}

void LoginRegistration::UndoPasswords(QObject *context, const Answer &done)
{
    // Last first.
    QVector<Undo> undo = std::exchange(m_undo, {});
    // Reversed so that the keys are restored in the opposite order to the saves.
    std::reverse(undo.begin(), undo.end());
    auto failed = std::make_shared<QStringList>();
    auto step = [undo, context, failed](int i, const std::function<void()> &next) {
        const Undo &u = undo.at(i);
        auto back = [failed, key = u.key, next](bool ok) {
            // A failure is reported only while the keyring is available.
            if (!ok && PasswordStore::Available())
                *failed << key;
            next();
        };
        if (u.hadOld)
            PasswordStore::WriteLater(u.key, u.old, context, back);
        else
            PasswordStore::RemoveLater(u.key, context, back);
    };
    inTurn(undo.size(), step, [failed, done] {
        done(failed->isEmpty() ? QString()
                               : QStringLiteral("ログインID（%1）のキーリングのパスワードを元に戻せませんでした。")
                                     .arg(failed->join(QStringLiteral("、"))));
    });
}

void LoginRegistration::ForgetRemoved(QObject *context, const Answer &done)
{
    QStringList keys = std::exchange(m_removedKeys, {});
    // A renamed entry's old key is forgotten as well, since StorePasswords wrote its password
    // under the new ID.
    for (const Entry &e : m_entries)
        if (!e.origin.isEmpty() && e.origin != e.id)
            keys << e.origin;
    // An ID registered again under the same name keeps its new entry.
    keys.removeIf([this](const QString &key) { return indexOf(key, Qt::CaseSensitive) >= 0; });
    auto failed = std::make_shared<QStringList>();
    auto step = [keys, context, failed](int i, const std::function<void()> &next) {
        PasswordStore::RemoveLater(keys.at(i), context, [failed, key = keys.at(i), next](bool removed) {
            if (!removed)
                *failed << key;
            next();
        });
    };
    inTurn(keys.size(), step, [failed, done] {
        done(failed->isEmpty() ? QString()
                               : QStringLiteral("削除したログインID（%1）のパスワードをキーリングから消せませんでした。"
                                                "キーリングの管理画面から消してください。")
                                     .arg(failed->join(QStringLiteral("、"))));
    });
}

// Gives each ID's password with the same priority as currentPassword, but without reading the
// keyring.
QMap<QString, QString> LoginRegistration::Passwords() const
{
    QMap<QString, QString> passwords;
    for (const Entry &e : m_entries)
        passwords.insert(e.id, e.typed || !e.password.isEmpty() ? e.password : m_known.value(e.origin));
    return passwords;
}
