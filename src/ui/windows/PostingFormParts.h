#pragma once
// Pieces the two posting windows (reply, evaluation) build alike: their
// actions, the read-only deal edits, the five flag check boxes with the
// "also the listed rows of the same seller" box, and the status panels that
// show which flags the deal already has.
#include <QKeySequence>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace PostingFormParts {

// An action of the window with its object name and shortcut.
QAction *AddAction(QWidget *window, const QString &text, const QKeySequence &key, const char *name);
QLineEdit *ReadOnlyEdit(const char *name);
// "商品ID：", "商品名：", ["価格："], "出品者ID：", "出品者：" (price may be null).
QGridLayout *DealInfo(QLineEdit *aid, QLineEdit *title, QLineEdit *price, QLineEdit *sellerId, QLineEdit *sellerName);
// The five flag boxes (captions in flag order) and the plural-update box, in one row.
QHBoxLayout *FlagBoxes(QCheckBox *boxes[5], QCheckBox **plural, const QStringList &captions, const QString &pluralCaption);
// Panels of the five flags: each label, with "●" when the login's row of the
// auction has the flag. Returns the stored price (empty when no row).
QString ShowStoredFlags(QLabel *const panels[5], const QString &loginId, const QString &auctionId);

} // namespace PostingFormParts
