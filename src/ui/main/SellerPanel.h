#pragma once
// The seller information panel at the top of the main window: the seller's ID
// (read-only), name and mail address as the user may correct them, and the
// button that stores them. It only shows and edits; SellerController reads
// and stores.
#include <QFrame>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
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
    // One navi message was dropped on the panel: its seller data is wanted.
    void messageDropped();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // A drag of one message from a navi list.
    static bool isOneMessage(const QDropEvent *event);
};
