/*
 * Builds the widgets and layouts that both posting windows share, and fills their flag panels from
 * the database. The builders create parentless widgets and layouts for the caller to place, so
 * ownership passes to whatever layout or window takes them. AddAction is the exception: it parents
 * the action to the window. ShowStoredFlags reads the login's T_BidData row for the auction, marks
 * the panels and returns the stored price.
 */
#include "ui/windows/PostingFormParts.h"

#include "core/Constants.h"
#include "storage/BoundQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QWidget>

namespace PostingFormParts {

QAction *AddAction(QWidget *window, const QString &text, const QKeySequence &key, const char *name)
{
    auto *a = new QAction(text, window);
    a->setObjectName(QLatin1String(name));
    // An empty key sequence leaves the action without a shortcut.
    if (!key.isEmpty())
        a->setShortcut(key);
    // The action is added to the window so its shortcut is active even when no menu or tool bar
    // shows it.
    window->addAction(a);
    return a;
}

QLineEdit *ReadOnlyEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

QGridLayout *DealInfo(QLineEdit *aid, QLineEdit *title, QLineEdit *price, QLineEdit *sellerId, QLineEdit *sellerName)
{
    auto *info = new QGridLayout;
    info->addWidget(new QLabel(QStringLiteral("商品ID：")), 0, 0);
    info->addWidget(aid, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("商品名：")), 0, 2);
    info->addWidget(title, 0, 3);
    // Without a price edit, columns 4 and 5 stay empty, and column 3, the title, takes the spare
    // width.
    if (price) {
        info->addWidget(new QLabel(QStringLiteral("価格：")), 0, 4);
        info->addWidget(price, 0, 5);
    }
    info->addWidget(new QLabel(QStringLiteral("出品者ID：")), 1, 0);
    info->addWidget(sellerId, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("出品者：")), 1, 2);
    info->addWidget(sellerName, 1, 3);
    info->setColumnStretch(3, 1);
    return info;
}

QHBoxLayout *FlagBoxes(QCheckBox *boxes[5], QCheckBox **plural, const QStringList &captions, const QString &pluralCaption)
{
    // These names follow the same order as the flag columns that ShowStoredFlags reads.
    static const char *const names[5] = {"CheckBoxFlgFirst", "CheckBoxFlgPayment", "CheckBoxFlgReceipt",
                                         "CheckBoxFlgEvaluation", "CheckBoxFlgEnd"};
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        // value(i) gives an empty caption when fewer than five captions are passed.
        boxes[i] = new QCheckBox(captions.value(i));
        boxes[i]->setObjectName(QLatin1String(names[i]));
        row->addWidget(boxes[i]);
    }
    *plural = new QCheckBox(pluralCaption);
    (*plural)->setObjectName(QStringLiteral("CheckBoxFlgPluralUpdate"));
    row->addWidget(*plural);
    row->addStretch();
    return row;
}

QString ShowStoredFlags(QLabel *const panels[5], const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = BoundQuery::Run(
        QStringLiteral("SELECT FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg,Price FROM T_BidData "
                       "WHERE Aid=:AID AND LoginId=:LOGINID"),
        {{":AID", auctionId}, {":LOGINID", loginId}});
    // Only the first matching row is used.
    const bool found = q.next();
    const QStringList labels = Tessaly::FlagLabels();
    for (int i = 0; i < 5; ++i)
        panels[i]->setText(labels.value(i) + (found && !q.value(i).toString().isEmpty() ? QStringLiteral("●") : QString()));
    // Column 5 is Price.
    return found ? q.value(5).toString() : QString();
}

} // namespace PostingFormParts
