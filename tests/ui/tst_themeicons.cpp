// Command and tree pictures: the desktop theme's icon where it has one, the
// bundled picture where it has none, and a picture for every tool-bar command
// even on a desktop without any theme, sharp at scale 2.
#include "core/ThemeIcon.h"
#include "templates/TemplateImages.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainToolBars.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

const QColor kThemeRed(255, 0, 0);

// Whether the picture at that size has anything drawn on it.
bool HasInk(const QIcon &icon, int size, qreal scale = 1.0)
{
    const QImage image = icon.pixmap(QSize(size, size), scale).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

QColor CentreColour(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(16, 16), 1.0).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestThemeIcons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A small icon theme that has "edit-find" only, drawn plain red.
        QVERIFY(m_themes.isValid());
        QDir root(m_themes.path());
        QVERIFY(root.mkpath(QStringLiteral("tessaly-test/16x16/actions")));
        QFile index(root.filePath(QStringLiteral("tessaly-test/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=tessaly-test\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Threshold\n");
        index.close();
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(kThemeRed);
        QVERIFY(red.save(root.filePath(QStringLiteral("tessaly-test/16x16/actions/edit-find.png"))));
        // "hicolor", the theme of desktops without one of their own, with a
        // red "edit-find" as well.
        QVERIFY(root.mkpath(QStringLiteral("hicolor/16x16/actions")));
        QFile hicolor(root.filePath(QStringLiteral("hicolor/index.theme")));
        QVERIFY(hicolor.open(QIODevice::WriteOnly));
        hicolor.write("[Icon Theme]\nName=Hicolor\nDirectories=16x16/actions\n\n"
                      "[16x16/actions]\nSize=16\nType=Threshold\n");
        hicolor.close();
        QVERIFY(red.save(root.filePath(QStringLiteral("hicolor/16x16/actions/edit-find.png"))));
        QIcon::setThemeSearchPaths({m_themes.path()});
    }

    void themeFirstThenBundled_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromTheme");
        QTest::newRow("the theme has it") << "tessaly-test" << "edit-find" << true;
        QTest::newRow("the theme lacks it") << "tessaly-test" << "edit-rename" << false;
        QTest::newRow("no theme on the desktop") << "no-such-theme" << "edit-find" << false;
        QTest::newRow("only the common hicolor theme") << "hicolor" << "edit-find" << false;
    }
    void themeFirstThenBundled()
    {
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(bool, fromTheme);
        QIcon::setThemeName(theme);
        const QIcon icon = ThemeIcon::Named(name);
        QVERIFY(!icon.isNull());
        QVERIFY(HasInk(icon, 16));
        QCOMPARE(CentreColour(icon) == kThemeRed, fromTheme);
        if (!fromTheme)
            QCOMPARE(CentreColour(icon), CentreColour(ThemeIcon::Bundled(name)));
    }

    void unknownNameHasNoPicture()
    {
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QVERIFY(ThemeIcon::Named(QStringLiteral("tessaly-no-such-icon")).isNull());
    }

    // Without any theme every command of the main tool bar and every tree
    // node still has a picture of its own, drawn at full resolution at scale 2.
    void everyToolBarCommandHasAPicture()
    {
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QMainWindow window;
        MainActions actions(&window);
        MainToolBars bars(&window, actions);
        int commands = 0;
        for (QAction *action : bars.ToolBarMain->actions()) {
            if (action->isSeparator())
                continue;
            ++commands;
            const QIcon icon = action->icon();
            QVERIFY2(HasInk(icon, 20), qPrintable(action->objectName()));
            QVERIFY2(HasInk(icon, 20, 2.0), qPrintable(action->objectName()));
            QCOMPARE(icon.pixmap(QSize(20, 20), 2.0).size(), QSize(40, 40));
        }
        // The pictures drawn ahead for the tool bars are the SVG's own.
        for (const char *name : {"view-refresh", "edit-find", "tab-new"}) {
            const QIcon svg(QStringLiteral(":/icons/fallback/%1.svg").arg(QLatin1String(name)));
            const QIcon bundled = ThemeIcon::Bundled(QLatin1String(name));
            QCOMPARE(bundled.pixmap(QSize(20, 20)).toImage(), svg.pixmap(QSize(20, 20)).toImage());
            QCOMPARE(bundled.pixmap(QSize(40, 40)).toImage(), svg.pixmap(QSize(40, 40)).toImage());
        }
        QVERIFY(commands > 0);
        for (const QIcon &icon : {TemplateImages::Folder(), TemplateImages::OpenFolder(), TemplateImages::Template()})
            QVERIFY(HasInk(icon, 16));
    }

private:
    QTemporaryDir m_themes;
};

QTEST_MAIN(TestThemeIcons)
#include "tst_themeicons.moc"
