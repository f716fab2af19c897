#pragma once
// One label list of the settings dialog (the labels that introduce a name, an
// address, ... in a message): an edit with "追加", a small tool bar to move
// the chosen label up or down or delete it, and the list itself.
#include <QGroupBox>
#include <QStringList>

class QListWidget;
class QLineEdit;
class QPushButton;
class QToolButton;

class LabelListEditor : public QGroupBox
{
    Q_OBJECT
public:
    LabelListEditor(const QString &title, const QString &name, QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    QStringList Items() const;

    QLineEdit *Edit = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QToolButton *ButtonUp = nullptr;
    QToolButton *ButtonDown = nullptr;
    QToolButton *ButtonDelete = nullptr;
    QListWidget *List = nullptr;

    // The buttons' work.
    void Add();
    void Move(int step);   // -1 up, +1 down
    void DeleteSelected();

signals:
    // The list was edited.
    void changed();
    // A label was refused; `text` says why.
    void refused(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
