#pragma once
// The writes the crash and full-disk tests interrupt, each from a fixed state
// before it: a large won-list merge, a navi store, the settings dialog's OK
// and the database's first opening. The test program computes the state
// after each write in its own process; the write driver does the same write
// in a child process, where it is killed or starved of disk.
#include "core/Constants.h"
#include "jobs/BidMerge.h"
#include "jobs/NaviStore.h"
#include "site/SettingsSave.h"
#include "storage/Backup.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/PersonalDataTable.h"
#include "storage/SettingOptions.h"

#include <QDir>
#include <QStringList>

#include <functional>

namespace WriteScenario {

inline const QString Login = QStringLiteral("buyer_1");

// The settings dialog's OK; without logins to save no keyring is asked and
// the answer comes at once.
inline SettingsSave::Result SaveSettings(const SettingsSave::Input &in)
{
    SettingsSave::Result result{false, QStringLiteral("no answer")};
    SettingsSave::Start(in, nullptr, [&result](const SettingsSave::Result &r) { result = r; });
    return result;
}

// The writes interrupted by kills. The full-disk test adds "settings-rows",
// the settings dialog's OK with little for setting.ini and much for the
// database, and "ini-batch", a group of keys written to setting.ini at once
// (the window state at close). The backup test (tst_backupfaults) uses
// "backup": a copy into the backup folder, which already holds two.
inline QStringList Names()
{
    return {QStringLiteral("merge"), QStringLiteral("navi"), QStringLiteral("settings"), QStringLiteral("open")};
}

// Won auctions first .. first + count - 1, newest first.
inline QList<CollectedBid> WonList(int first, int count)
{
    QList<CollectedBid> rows;
    rows.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int n = first + count - 1 - k;
        CollectedBid b;
        b.Index = k + 1;
        b.Aid = QStringLiteral("k%1").arg(1000000 + n);
        b.Url = QStringLiteral("http://page.example/jp/auction/") + b.Aid;
        b.Title = QStringLiteral("落札品 %1 「テスト」").arg(n);
        b.Price = QStringLiteral("%1,%2").arg(1 + n % 90).arg(n % 1000, 3, 10, QLatin1Char('0'));
        b.DisplayId = QStringLiteral("seller_%1").arg(n % 97);
        b.EndDateTime = QStringLiteral("%1月%2日 %3時%4分").arg(1 + n % 12).arg(1 + n % 28).arg(n % 24).arg(n % 60);
        rows.append(b);
    }
    return rows;
}

// New messages of `auctions` deals, `perAuction` each, after the two stored.
inline QList<NaviAuctionResult> NaviMessages(int auctions, int perAuction, int firstNumber)
{
    QList<NaviAuctionResult> results;
    for (int a = 0; a < auctions; ++a) {
        NaviAuctionResult r;
        r.Aid = QStringLiteral("k%1").arg(1000000 + a);
        r.SellerId = QStringLiteral("seller_%1").arg(a % 97);
        for (int m = firstNumber + perAuction - 1; m >= firstNumber; --m) {
            NaviMessage msg;
            msg.Number = QString::number(m);
            msg.Subject = QStringLiteral("支払いが完了しました");
            msg.Received = m % 2 == 0;
            msg.WriteId = msg.Received ? r.SellerId : Login;
            msg.Date = QStringLiteral("%1月%2日 %3時%4分").arg(1 + m % 12).arg(1 + m % 28).arg(m % 24).arg(m % 60);
            msg.Message = QStringLiteral("お取引ありがとうございます。メッセージ %1 の本文です。\r\n").arg(m).repeated(12);
            r.Messages.append(msg);
        }
        results.append(r);
    }
    return results;
}

// The settings dialog's OK with every option changed from the defaults and
// long label lists.
inline SettingsSave::Input DialogInput(const SettingOptions &asRead)
{
    SettingsSave::Input in;
    in.options = asRead;
    MainWindowSettings &v = in.options.values;
    v.BidFlg = 2;
    v.BidFlgString = QStringLiteral("済");
    v.ConfirmationBidDownload = true;
    v.NaviDownloadInFlight = 2;
    v.NameItems.clear();
    v.AddressItems.clear();
    for (int k = 0; k < 150; ++k) {
        v.NameItems << QStringLiteral("お名前（%1）：").arg(k);
        v.AddressItems << QStringLiteral("ご住所その%1：").arg(k);
    }
    in.options.BidBackColor = QStringLiteral("15658734");
    in.listsChanged = true;
    in.personal.name = QStringLiteral("山田 花子");
    in.personal.namePhonetic = QStringLiteral("ヤマダ ハナコ");
    in.personal.post = QStringLiteral("150-0001");
    in.personal.address1 = QStringLiteral("東京都渋谷区神宮前1-2-3");
    in.personal.tel = QStringLiteral("03-1234-5678");
    in.personal.mail = QStringLiteral("hanako@example.jp");
    return in;
}

// A copy of the data folder that is the working directory into its backup
// folder.
inline Backup::TakeInput BackupInput()
{
    Backup::TakeInput in;
    in.databasePath = Tessaly::DatabaseFilePath();
    in.settingsPath = Tessaly::SettingFilePath();
    in.folder = Backup::DefaultFolder();
    in.kind = Backup::Kind::Manual;
    return in;
}

// The state before the write, in the data folder that is the working
// directory; the main database is open afterwards (except for "open").
inline bool PrepareBefore(const QString &scenario, QString *error)
{
    Tessaly::InitConstants();
    if (scenario == QLatin1String("open"))
        return true;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), error))
        return false;
    if (scenario == QLatin1String("merge")) {
        const BidMergeResult r = BidMerge::MergeFull(Login, WonList(0, 8000), {});
        *error = r.ErrorText;
        return r.Ok;
    }
    if (scenario == QLatin1String("navi")) {
        if (!BidMerge::MergeFull(Login, WonList(0, 150), {}).Ok)
            return false;
        const NaviBatchStoreResult r = NaviStore::Store(Login, NaviMessages(150, 2, 1));
        *error = r.ErrorText;
        return r.Ok;
    }
    if (scenario == QLatin1String("backup")) {
        if (!BidMerge::MergeFull(Login, WonList(0, 1500), {}).Ok || !NaviStore::Store(Login, NaviMessages(150, 4, 1)).Ok)
            return false;
        for (int daysAgo : {2, 1}) {
            Backup::TakeInput in = BackupInput();
            in.now = QDateTime::currentDateTime().addDays(-daysAgo);
            const Backup::TakeResult r = Backup::Take(in);
            if (!r.ok) {
                *error = r.message;
                return false;
            }
        }
        return true;
    }
    if (scenario.startsWith(QLatin1String("settings")) || scenario == QLatin1String("ini-batch")) {
        IniFile ini;
        SettingOptions options;
        options.Read(ini, false);
        SettingsSave::Input in;
        in.options = options;
        in.personal.name = QStringLiteral("旧 名前");
        const SettingsSave::Result r = SaveSettings(in);
        *error = r.message;
        return r.ok;
    }
    *error = QStringLiteral("unknown scenario");
    return false;
}

// The write itself, made ready beforehand (everything it needs is built when
// this returns); it returns the empty text, or the message the user would see.
inline std::function<QString()> Write(const QString &scenario)
{
    if (scenario == QLatin1String("merge")) {
        const QList<CollectedBid> rows = WonList(4000, 8000);
        return [rows] {
            const BidMergeResult r = BidMerge::MergeFull(Login, rows, {});
            return r.Ok ? QString() : r.ErrorText;
        };
    }
    if (scenario == QLatin1String("navi")) {
        const QList<NaviAuctionResult> messages = NaviMessages(150, 10, 3);
        return [messages] {
            const NaviBatchStoreResult r = NaviStore::Store(Login, messages);
            return r.Ok ? QString() : r.ErrorText;
        };
    }
    if (scenario.startsWith(QLatin1String("settings"))) {
        IniFile ini;
        auto asRead = std::make_shared<SettingOptions>();
        asRead->Read(ini, false);
        SettingsSave::Input in = DialogInput(*asRead);
        in.asRead = asRead.get();
        if (scenario == QLatin1String("settings-rows")) {
            in.options.values.NameItems = asRead->values.NameItems;
            in.options.values.AddressItems = asRead->values.AddressItems;
            in.listsChanged = false;
            in.personal.address1 = QStringLiteral("東京都渋谷区神宮前1-2-3 ").repeated(2000);
        }
        return [in, asRead] {
            const SettingsSave::Result r = SaveSettings(in);
            return r.ok ? QString() : r.message;
        };
    }
    if (scenario == QLatin1String("backup")) {
        return [] {
            const Backup::TakeResult r = Backup::Take(BackupInput());
            return r.ok ? QString() : r.message;
        };
    }
    if (scenario == QLatin1String("ini-batch")) {
        return [] {
            IniFile::Batch batch;
            IniFile ini;
            for (int k = 0; k < 400; ++k)
                ini.WriteString(QStringLiteral("Main"), QStringLiteral("ListViewBidColWidth%1").arg(k), QString::number(k));
            QString error;
            return batch.Commit(&error) ? QString() : error;
        };
    }
    // The first opening of a new data folder: the tables are made.
    return [] {
        QString error;
        return Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error) ? QString() : error;
    };
}

} // namespace WriteScenario
