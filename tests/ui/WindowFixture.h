#pragma once
// A fresh data folder with the site double and the main window on it, for
// one test function: every function starts from the same state, whatever
// the others did.
#include "SiteDouble.h"
#include "core/Constants.h"
#include "core/EventWait.h"
#include "site/PasswordStore.h"
#include "storage/IniFile.h"
#include "ui/main/FormNavi.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainWidgets.h"

#include <QDir>
#include <QJsonObject>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// Runs a list's search and waits until its rows are in (the window's lists
// are read in the background).
inline bool searchAndWait(TFrameBid *frame)
{
    frame->RunSearch();
    return QTest::qWaitFor([frame] { return !frame->isFilling(); }, 30000);
}

class WindowFixture
{
public:
    explicit WindowFixture(const QJsonObject &site)
    {
        EventWait::ResetQuitting();
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_home.path());
        Tessaly::InitConstants();
        m_ok = m_site.start(site) && m_site.writeSiteKeys(Tessaly::SettingFilePath());
    }
    ~WindowFixture()
    {
        window.reset();
        PasswordStore::ClearSession();
        QDir::setCurrent(m_previousDir);
    }

    bool ok() const { return m_ok; }
    SiteDouble &site() { return m_site; }
    QString home() const { return m_home.path(); }

    // Opens the window and waits until its start (the site questions
    // included) is over and its lists are in.
    bool open()
    {
        window = std::make_unique<TFormNavi>();
        window->show();
        return QTest::qWaitFor([&] { return window->StartupDone(); }, 60000) && waitForLists();
    }

    // Waits until no list of the window is being read (lists are read in the
    // background).
    bool waitForLists()
    {
        return QTest::qWaitFor([&] {
            for (TFrameBid *f : window->Frames())
                if (f->isFilling())
                    return false;
            return true;
        }, 30000);
    }

    // Runs a command that starts a job and waits until the job has ended;
    // false when it did not start or did not end.
    bool runJob(const std::function<bool()> &command)
    {
        QSignalSpy ended(&window->Jobs(), &JobHome::ended);
        if (!command())
            return false;
        return (!ended.isEmpty() || ended.wait(60000)) && !window->Jobs().Busy();
    }

    QStringList messages() const
    {
        QStringList out;
        QListWidget *list = window->Widgets().ListBoxMessage;
        for (int k = 0; k < list->count(); ++k)
            out.append(list->item(k)->text());
        return out;
    }
    void clearMessages() { window->Widgets().ListBoxMessage->clear(); }

    std::unique_ptr<TFormNavi> window;

private:
    QTemporaryDir m_home;
    QString m_previousDir;
    SiteDouble m_site;
    bool m_ok = false;
};
