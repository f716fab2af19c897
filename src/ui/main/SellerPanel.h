#pragma once
// The seller information panel at the top of the main window: the seller's ID
// (read-only), name and mail address as the user may correct them, and the
// button that stores them. It only shows and edits; SellerController reads
// and stores.
#include <QFrame>

class QLineEdit;
class QPushButton;
class QToolButton;

class SellerPanel : public QFrame
{
    Q_OBJECT
public:
    explicit SellerPanel(QWidget *parent = nullptr);

    QLineEdit *EditDisplayId = nullptr;
    QLineEdit *EditDisplayName = nullptr;
    QLineEdit *EditDisplayMail = nullptr;
    QPushButton *BitBtnDisplaySave = nullptr;
    QToolButton *ToolButtonPanelDisplayClose = nullptr;

signals:
    // "保存", or Ctrl+S in one of the three edits.
    void saveRequested();
    void closeRequested();
};
