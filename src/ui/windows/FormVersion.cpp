/*
 * Shows the about dialog: the program's name and logo, its version text, the layout version of the
 * database, and an optional link. The constructor builds a layout of fixed size. Each showEvent
 * refreshes the database version through FormShow and then centres the dialog on its owner. An
 * event filter on the link label turns a left-button release into a request to the desktop to open
 * the label's text as a URL.
 */
#include "ui/windows/FormVersion.h"

#include "core/Constants.h"
#include "storage/Database.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFormVersion::TFormVersion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormVersion"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    // Removes the title-bar help button that some platforms add to dialogs.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ImageLogo"));
    picture->setPixmap(QIcon(QStringLiteral(":/icons/tessaly.png")).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    LabelProgramName = new QLabel(QString::fromLatin1(Tessaly::ApplicationTitle), this);
    LabelProgramName->setObjectName(QStringLiteral("LabelProgramName"));
    QFont big = LabelProgramName->font();
    // The program name is set 6 points larger than the default font and in bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LabelProgramName->setFont(big);

    LabelVersion = new QLabel(Tessaly::ProgramVersionText(), this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelDatabase = new QLabel(QStringLiteral("データベース"), this);
    LabelDatabase->setObjectName(QStringLiteral("LabelDatabase"));
    LabelMdbVersion = new QLabel(this);
    LabelMdbVersion->setObjectName(QStringLiteral("LabelMdbVersion"));

    LabelUrl = new QLabel(Tessaly::MakerUrl(), this);
    LabelUrl->setObjectName(QStringLiteral("LabelUrl"));
    LabelUrl->setCursor(Qt::PointingHandCursor);
    QPalette pal = LabelUrl->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
    LabelUrl->setPalette(pal);
    LabelUrl->installEventFilter(this);
    // The link label is hidden when MakerUrl is empty. A hidden label receives no mouse events, so
    // an empty URL is never opened.
    LabelUrl->setVisible(!Tessaly::MakerUrl().isEmpty());

    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // Enter and the OK button both accept the dialog.
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout;
    grid->addWidget(LabelProgramName, 0, 0, 1, 2);
    grid->addWidget(LabelVersion, 1, 0, 1, 2);
    grid->addWidget(LabelDatabase, 2, 0);
    grid->addWidget(LabelMdbVersion, 2, 1);
    grid->addWidget(LabelUrl, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Fixed-size dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormVersion::showEvent(QShowEvent *event)
{
    // FormShow runs before the base showEvent, so the version text is already set when the dialog
    // appears.
    FormShow();
    QDialog::showEvent(event);
    // Centred on the owner.
    if (QWidget *owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // The window is positioned so that the dialog's centre meets the centre of the owner's
        // frame. For example, an owner centre of (500,400) and a 200x100 dialog, whose
        // rect().center() is (99,49), give a move to (401,351).
        move(frame.center() - rect().center());
    }
}

void TFormVersion::FormShow()
{
    // The layout of the database file as it is now: the program brings an
    // older file up to this layout when it opens it.
    LabelMdbVersion->setText(QStringLiteral("Version") + QString::number(Db::CurrentLayoutVersion()));
}

bool TFormVersion::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the link label is consumed; every other event goes on to
    // QDialog.
    if (watched == LabelUrl && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            LabelUrlClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormVersion::LabelUrlClick()
{
    // The label's text itself is the URL that gets opened.
    QDesktopServices::openUrl(QUrl(LabelUrl->text()));
}
