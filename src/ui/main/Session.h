#pragma once
// The login state of the window: the account the site session belongs to, the
// registered accounts, and whether a login or the start-up batch runs. Every
// part that needs to know who is logged in reads it here; it changes only
// through the login controller.
#include <QMap>
#include <QObject>
#include <QString>

class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject *parent = nullptr) : QObject(parent) {}

    // The account the window shows and works for: the one the site says the
    // session belongs to; empty when nobody is logged in.
    QString CurrentLoginId() const { return m_current; }
    // The account the site session belongs to. It is the window's account,
    // except while a background refresh turn runs: the turn logs in with
    // account after account, and the window keeps its own meanwhile.
    QString SiteLoginId() const { return m_turnRunning ? m_site : m_current; }
    bool BackgroundTurnRunning() const { return m_turnRunning; }
    bool LoginInProgress() const { return m_loginInProgress; }
    bool BatchLoginRunning() const { return m_batchRunning; }

    // The registered accounts (T_LoginId), by login ID, with the passwords
    // the keyring gave (empty where none); the main login for the automatic
    // login.
    QMap<QString, QString> RegisteredLogins;
    QString MainLoginId;
    QString MainLoginPassword() const { return RegisteredLogins.value(MainLoginId); }

    void SetCurrentLoginId(const QString &id)
    {
        m_current = id;
        emit changed();
    }
    // What the site says about the session: the window's account, or while
    // a background refresh turn runs, only the site's.
    void SetSiteLoginId(const QString &id)
    {
        if (m_turnRunning)
            m_site = id;
        else
            m_current = id;
        emit changed();
    }
    // A background refresh turn begins or ends.
    void SetBackgroundTurnRunning(bool on)
    {
        m_turnRunning = on;
        m_site = m_current;
        emit changed();
    }
    void SetLoginInProgress(bool on)
    {
        m_loginInProgress = on;
        emit changed();
    }
    void SetBatchLoginRunning(bool on)
    {
        m_batchRunning = on;
        emit changed();
    }

signals:
    // Any of the states above changed (the window re-applies its action rules).
    void changed();

private:
    QString m_current;
    QString m_site;   // while a background refresh turn runs
    bool m_turnRunning = false;
    bool m_loginInProgress = false;
    bool m_batchRunning = false;
};
