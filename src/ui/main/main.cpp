#include "core/Constants.h"
#include "core/SingleInstance.h"
#include "ui/main/FormNavi.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace {

// What escapes start-up or the message loop is shown once; the run then ends.
void ShowException(const QString &text)
{
    QMessageBox::critical(nullptr, QString::fromLatin1(Tessaly::ApplicationTitle), text);
}

} // namespace

int main(int argc, char **argv)
{
    // Every path comes from the working directory at start.
    Tessaly::InitConstants();

    // The embedded browser shares OpenGL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromLatin1(Tessaly::ApplicationTitle));
    app.setApplicationDisplayName(QString::fromLatin1(Tessaly::ApplicationTitle));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/tessaly.png")));

    // One instance per user: a later start asks the running one to come to the
    // front and ends without a window of its own.
    SingleInstance guard;
    if (!guard.TryAcquire())
        return 1;

    // The window lives until the loop ends; hiding it in the tray is not an end.
    app.setQuitOnLastWindowClosed(false);
    try {
        TFormNavi navi;
        QObject::connect(&navi, &TFormNavi::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        QObject::connect(&guard, &SingleInstance::raiseRequested, &navi, [&navi]() {
            if (navi.isHidden())
                navi.PopupMenuTrayRestoreClick();
            else if (navi.isMinimized())
                navi.setWindowState((navi.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            navi.show();
            navi.raise();
            navi.activateWindow();
        });
        navi.show();
        app.exec();
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    guard.Release();
    return 0;
}
