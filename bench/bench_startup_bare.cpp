// The baseline of the start-up benchmark: a bare Qt window with an empty tree
// view, titled like the program.
#include <QApplication>
#include <QMainWindow>
#include <QTreeView>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessaly"));
    window.setCentralWidget(new QTreeView);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
