#pragma once
// "ナビ検索": the small dialog that sets the text and field of the navi list's
// incremental find and the direction of the next step.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;

class TFormNaviFind : public QDialog
{
    Q_OBJECT
public:
    explicit TFormNaviFind(QWidget *parent = nullptr);

    // Field: 0 auction ID, 1 title, 2 writer, 3 name, 4 message text.
    void setFind(const QString &text, int field);
    QString findText() const;
    int findField() const;
    bool forward() const;   // "下方向"

    QLineEdit *EditFind = nullptr;
    QButtonGroup *RadioGroupField = nullptr;
    QButtonGroup *RadioGroupDirection = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
