#include "ui/main/SellerPanel.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

SellerPanel::SellerPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelDisplayInfo"));
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(30);
    setAcceptDrops(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(4);
    auto edit = [this](const char *name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(width);
        return e;
    };
    EditDisplayId = edit("EditDisplayId", 60);
    EditDisplayId->setReadOnly(true);
    QPalette grey = EditDisplayId->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    EditDisplayId->setPalette(grey);
    EditDisplayName = edit("EditDisplayName", 80);
    EditDisplayMail = edit("EditDisplayMail", 100);
    // A mail address is typed without the input method.
    EditDisplayMail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhPreferLatin);
    EditDisplayMail->setAttribute(Qt::WA_InputMethodEnabled, false);

    BitBtnDisplaySave = new QPushButton(QStringLiteral("保存"), this);
    BitBtnDisplaySave->setObjectName(QStringLiteral("BitBtnDisplaySave"));
    BitBtnDisplaySave->setToolTip(QStringLiteral("出品者情報保存"));
    connect(BitBtnDisplaySave, &QPushButton::clicked, this, &SellerPanel::saveRequested);
    for (QLineEdit *e : {EditDisplayId, EditDisplayName, EditDisplayMail}) {
        auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), e, nullptr, nullptr, Qt::WidgetShortcut);
        connect(save, &QShortcut::activated, this, &SellerPanel::saveRequested);
    }

    ToolButtonPanelDisplayClose = new QToolButton(this);
    ToolButtonPanelDisplayClose->setObjectName(QStringLiteral("ToolButtonPanelDisplayClose"));
    ToolButtonPanelDisplayClose->setText(QStringLiteral("×"));
    ToolButtonPanelDisplayClose->setAutoRaise(true);
    ToolButtonPanelDisplayClose->setToolTip(QStringLiteral("出品者情報入力パネルを閉じる"));
    connect(ToolButtonPanelDisplayClose, &QToolButton::clicked, this, &SellerPanel::closeRequested);

    row->addWidget(new QLabel(QStringLiteral("ID："), this));
    row->addWidget(EditDisplayId, 2);
    row->addWidget(new QLabel(QStringLiteral("氏名："), this));
    row->addWidget(EditDisplayName, 3);
    row->addWidget(new QLabel(QStringLiteral("メール："), this));
    row->addWidget(EditDisplayMail, 4);
    row->addWidget(BitBtnDisplaySave);
    row->addStretch(1);
    row->addWidget(ToolButtonPanelDisplayClose);
}

bool SellerPanel::isOneMessage(const QDropEvent *event)
{
    const auto *list = qobject_cast<const QAbstractItemView *>(event->source());
    if (!list || !list->objectName().contains(QLatin1String("Navi")) || !list->selectionModel())
        return false;
    return list->selectionModel()->selectedRows().size() < 2;
}

void SellerPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (isOneMessage(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SellerPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (isOneMessage(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SellerPanel::dropEvent(QDropEvent *event)
{
    if (!isOneMessage(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit messageDropped();
}
