/*
 * Tests RestoreWindowPlacement and SaveWindowPlacement against IniFile files in a temporary
 * folder. One case checks that a maximised close stores the normal bounds with state 2 and that a
 * restore reopens maximised over them. The other checks, for each PlacementMode and main-window
 * flag, which WindowState a minimised close stores, while the bounds stay the defaults. settle is
 * called after each show or geometry change so the window system's reply has arrived before
 * geometry is read or saved.
 */
#include "storage/IniFile.h"
#include "ui/WindowPlacement.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Lets QTest::addColumn and QFETCH carry the enum in the data rows of minimisedClose.
Q_DECLARE_METATYPE(Settings::PlacementMode)

class TestWindowPlacement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // processEvents followed by qWait(0) delivers the pending move, resize and state events.
    static void settle() { QCoreApplication::processEvents(); QTest::qWait(0); }

private slots:
    // A window moved and resized while normal, then maximised and closed,
    // stores its bounds from before the maximise and opens maximised again
    // over those bounds.
    void maximisedCloseKeepsNormalBounds()
    {
        // The bounds are written as strings and read back as integers below.
        IniFile ini(m_dir.filePath("max.ini"));
        ini.WriteString("BrowserWindow", "Left", "30");
        ini.WriteString("BrowserWindow", "Top", "40");
        ini.WriteString("BrowserWindow", "Width", "300");
        ini.WriteString("BrowserWindow", "Height", "200");
        {
            QWidget w;
            RestoreWindowPlacement(ini, &w, "BrowserWindow");
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The restored geometry is exactly the stored Left, Top, Width and Height.
            QCOMPARE(w.geometry(), QRect(30, 40, 300, 200));
            w.setGeometry(35, 45, 320, 220);
            settle();
            w.showMaximized();
            settle();
            // Proves the maximise changed the size, so the 320 by 220 stored below must come from
            // the normal bounds, not the current geometry.
            QVERIFY(w.size() != QSize(320, 220));
            SaveWindowPlacement(ini, &w, "BrowserWindow", Settings::PlacementMode::StateFirst);
        }
        // The block has closed and destroyed the widget; 2 is the state these tests expect for
        // maximised.
        QCOMPARE(ini.ReadInteger("BrowserWindow", "WindowState", -1), 2);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "Left", -1), 35);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "Top", -1), 45);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "Width", -1), 320);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "Height", -1), 220);

        QWidget again;
        RestoreWindowPlacement(ini, &again, "BrowserWindow");
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.isMaximized());
        again.showNormal();
        settle();
        // Leaving the maximised state returns to the bounds stored before the maximise.
        QCOMPARE(again.geometry(), QRect(35, 45, 320, 220));
        // Closed normal now: the current bounds.
        again.resize(330, 230);
        settle();
        SaveWindowPlacement(ini, &again, "BrowserWindow", Settings::PlacementMode::StateFirst);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "WindowState", -1), 0);
        QCOMPARE(ini.ReadInteger("BrowserWindow", "Width", -1), 330);
    }

    // Closed while minimised: the state-first mode opens minimised next time,
    // the remembered-state mode normal, and the main window in the state it
    // had before it was minimised.
    void minimisedClose_data()
    {
        QTest::addColumn<Settings::PlacementMode>("mode");
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<bool>("maximiseFirst");
        QTest::addColumn<int>("storedState");
        QTest::newRow("state-first") << Settings::PlacementMode::StateFirst << false << false << 1;
        QTest::newRow("remembered-state") << Settings::PlacementMode::RememberedState << false << true << 0;
        QTest::newRow("main window from normal") << Settings::PlacementMode::RememberedState << true << false << 0;
        QTest::newRow("main window from maximised") << Settings::PlacementMode::RememberedState << true << true << 2;
    }
    void minimisedClose()
    {
        QFETCH(Settings::PlacementMode, mode);
        QFETCH(bool, mainWindow);
        QFETCH(bool, maximiseFirst);
        QFETCH(int, storedState);
        // One file per data row, with spaces in the tag replaced by underscores, so each row
        // restores from an empty file and falls back to the defaults.
        IniFile ini(m_dir.filePath(QStringLiteral("min-%1.ini").arg(QTest::currentDataTag()).replace(' ', '_')));
        Settings::PlacementDefaults defaults;
        defaults.bounds = {60, 70, 333, 222};
        QWidget w;
        // The main-window flag is passed only here, yet the last two rows expect Save to store the
        // state from before the minimise.
        RestoreWindowPlacement(ini, &w, "ReplyWindow", defaults, mainWindow);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (maximiseFirst) {
            w.showMaximized();
            settle();
        }
        w.showMinimized();
        settle();
        SaveWindowPlacement(ini, &w, "ReplyWindow", mode);
        // Expected: state-first gives 1, remembered-state gives 0 even after a maximise, and the
        // main window gives 0 from normal or 2 from maximised.
        QCOMPARE(ini.ReadInteger("ReplyWindow", "WindowState", -1), storedState);
        // The window was never moved or resized, so the stored bounds are the defaults 60, 333 and
        // 222.
        QCOMPARE(ini.ReadInteger("ReplyWindow", "Left", -1), 60);
        QCOMPARE(ini.ReadInteger("ReplyWindow", "Width", -1), 333);
        QCOMPARE(ini.ReadInteger("ReplyWindow", "Height", -1), 222);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
