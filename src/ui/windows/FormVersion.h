#pragma once
// The "about" dialog: program name, program version, database version and the
// maker's web address.
#include <QDialog>

class QLabel;
class QPushButton;

class TFormVersion : public QDialog
{
    Q_OBJECT
public:
    explicit TFormVersion(QWidget *parent = nullptr);

    QLabel *LabelProgramName = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelDatabase = nullptr;
    QLabel *LabelMdbVersion = nullptr;
    QLabel *LabelUrl = nullptr;
    QPushButton *ButtonOk = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void LabelUrlClick();
};
