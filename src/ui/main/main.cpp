#include "core/Constants.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    Tessaly::InitConstants();
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromLatin1(Tessaly::ApplicationTitle));
    QMainWindow w;
    w.setWindowTitle(QString::fromLatin1(Tessaly::ApplicationTitle));
    w.show();
    return app.exec();
}
