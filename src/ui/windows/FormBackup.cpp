/*
 * A dialog that lists backup copies and edits backup options but does no backup work itself. Its
 * owner pushes state in through SetCopies, SetOptions, SetBusy and SetIdle. It reports requests
 * back through backupRequested, restoreRequested and optionsChanged. m_copies mirrors the tree
 * rows one to one, so ChosenCopy can map the selected row back to its copy. m_busy gates the
 * buttons that would start work, and m_settingOptions keeps the owner's own SetOptions from
 * echoing back as optionsChanged.
 */
#include "ui/windows/FormBackup.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// KB values round up and never fall below 1; MB and GB values keep one decimal. For example, 0
// bytes gives "1 KB", 1536 gives (1536+1023)/1024 = "2 KB", and 5242880 gives "5.0 MB". The 64-bit
// constants keep the comparisons in qint64.
QString sizeText(qint64 bytes)
{
    if (bytes >= (1LL << 30))
        return QStringLiteral("%1 GB").arg(double(bytes) / double(1LL << 30), 0, 'f', 1);
    if (bytes >= (1LL << 20))
        return QStringLiteral("%1 MB").arg(double(bytes) / double(1LL << 20), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(qMax<qint64>(1, (bytes + 1023) / 1024));
}

QString countText(qint64 n)
{
    // A negative count shows as "－" instead of a number. Otherwise the Japanese locale adds digit
    // grouping, so 12345 becomes "12,345件".
    return n < 0 ? QStringLiteral("－") : QLocale(QLocale::Japanese).toString(n) + QStringLiteral("件");
}

} // namespace

TFormBackup::TFormBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBackup"));
    setWindowTitle(QStringLiteral("バックアップと復元"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *intro = new QLabel(QStringLiteral("落札データ・ナビメッセージ・テンプレートなどのデータと設定ファイルのコピーです。"
                                            "戻したいバックアップを選んで「このバックアップに戻す」を押してください。"),
                             this);
    intro->setWordWrap(true);

    ListViewBackup = new QTreeWidget(this);
    ListViewBackup->setObjectName(QStringLiteral("ListViewBackup"));
    ListViewBackup->setHeaderLabels({QStringLiteral("作成日時"), QStringLiteral("種類"), QStringLiteral("大きさ"),
                                     QStringLiteral("落札件数"), QStringLiteral("メッセージ件数")});
    ListViewBackup->setRootIsDecorated(false);
    ListViewBackup->setUniformRowHeights(true);
    ListViewBackup->setAllColumnsShowFocus(true);
    ListViewBackup->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewBackup->header()->setStretchLastSection(false);
    ListViewBackup->setColumnWidth(0, 170);
    ListViewBackup->setColumnWidth(1, 90);
    ListViewBackup->setColumnWidth(2, 90);
    ListViewBackup->setColumnWidth(3, 100);
    ListViewBackup->setColumnWidth(4, 120);
    ListViewBackup->setMinimumHeight(220);
    connect(ListViewBackup, &QTreeWidget::itemSelectionChanged, this, &TFormBackup::updateButtons);
    // A double-click does not pass through the disabled ButtonRestore, so the busy check is
    // repeated here.
    connect(ListViewBackup, &QTreeWidget::itemDoubleClicked, this, [this] {
        Backup::Copy copy;
        if (!m_busy && ChosenCopy(&copy))
            emit restoreRequested(copy);
    });

    ButtonBackupNow = new QPushButton(QStringLiteral("今すぐバックアップ(&B)"), this);
    ButtonBackupNow->setObjectName(QStringLiteral("ButtonBackupNow"));
    connect(ButtonBackupNow, &QPushButton::clicked, this, &TFormBackup::backupRequested);
    ButtonRestore = new QPushButton(QStringLiteral("このバックアップに戻す(&R)..."), this);
    ButtonRestore->setObjectName(QStringLiteral("ButtonRestore"));
    // No busy check is needed here, because updateButtons disables this button while m_busy is
    // set.
    connect(ButtonRestore, &QPushButton::clicked, this, [this] {
        Backup::Copy copy;
        if (ChosenCopy(&copy))
            emit restoreRequested(copy);
    });

    // Where and how many.
    auto *place = new QGroupBox(QStringLiteral("保存先と残す数"), this);
    EditFolder = new QLineEdit(place);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    EditFolder->setReadOnly(true);
    ButtonFolderChange = new QPushButton(QStringLiteral("変更(&C)..."), place);
    ButtonFolderChange->setObjectName(QStringLiteral("ButtonFolderChange"));
    connect(ButtonFolderChange, &QPushButton::clicked, this, [this] {
        // The dialog returns an empty string on cancel, which leaves the folder unchanged.
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("バックアップの保存先"), EditFolder->text());
        if (!chosen.isEmpty())
            ChooseFolder(chosen);
    });
    ButtonFolderOpen = new QPushButton(QStringLiteral("開く(&O)"), place);
    ButtonFolderOpen->setObjectName(QStringLiteral("ButtonFolderOpen"));
    connect(ButtonFolderOpen, &QPushButton::clicked, this, [this] {
        // The folder is created first so the file browser has something to open before the first
        // backup exists.
        QDir().mkpath(EditFolder->text());
        QDesktopServices::openUrl(QUrl::fromLocalFile(EditFolder->text()));
    });
    SpinKeep = new QSpinBox(place);
    SpinKeep->setObjectName(QStringLiteral("SpinKeep"));
    // At least one copy is always kept. The spin box clamps any value SetOptions passes to 1 to
    // 100.
    SpinKeep->setRange(1, 100);
    SpinKeep->setSuffix(QStringLiteral(" 個"));
    // valueChanged and toggled also fire on programmatic changes; emitOptions checks
    // m_settingOptions to skip those from SetOptions.
    connect(SpinKeep, &QSpinBox::valueChanged, this, &TFormBackup::emitOptions);
    CheckBoxAutomatic = new QCheckBox(QStringLiteral("終了するときに自動でバックアップする（1日1回）(&A)"), place);
    CheckBoxAutomatic->setObjectName(QStringLiteral("CheckBoxAutomatic"));
    connect(CheckBoxAutomatic, &QCheckBox::toggled, this, &TFormBackup::emitOptions);
    auto *note = new QLabel(QStringLiteral("新しいものから決まった数を残し、このほか過去1年は月ごとに最新のものを1つずつ残します。"), place);
    note->setWordWrap(true);
    auto *grid = new QGridLayout(place);
    grid->addWidget(new QLabel(QStringLiteral("保存先"), place), 0, 0);
    grid->addWidget(EditFolder, 0, 1);
    grid->addWidget(ButtonFolderChange, 0, 2);
    grid->addWidget(ButtonFolderOpen, 0, 3);
    auto *keepLabel = new QLabel(QStringLiteral("新しいものから残す数(&N)"), place);
    keepLabel->setBuddy(SpinKeep);
    grid->addWidget(keepLabel, 1, 0);
    grid->addWidget(SpinKeep, 1, 1, Qt::AlignLeft);
    grid->addWidget(note, 2, 0, 1, 4);
    grid->addWidget(CheckBoxAutomatic, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setWordWrap(true);
    ButtonClose = new QPushButton(QStringLiteral("閉じる"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *actions = new QHBoxLayout;
    actions->addWidget(ButtonBackupNow);
    actions->addStretch(1);
    actions->addWidget(ButtonRestore);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabelStatus, 1);
    bottom->addWidget(ButtonClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(ListViewBackup, 1);
    layout->addLayout(actions);
    layout->addWidget(place);
    layout->addLayout(bottom);
    resize(640, 480);
    // With no copies yet, this leaves ButtonRestore disabled.
    updateButtons();
}

void TFormBackup::SetCopies(const QVector<Backup::Copy> &copies)
{
    // The tree is never sorted, so tree row i stays m_copies[i], which ChosenCopy relies on.
    m_copies = copies;
    ListViewBackup->clear();
    for (const Backup::Copy &c : copies) {
        auto *item = new QTreeWidgetItem(ListViewBackup);
        item->setText(0, c.taken.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        item->setText(1, Backup::KindCaption(c.kind));
        item->setText(2, sizeText(c.databaseBytes));
        item->setText(3, countText(c.deals));
        item->setText(4, countText(c.messages));
        for (int col = 2; col <= 4; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, QDir::toNativeSeparators(c.folder));
    }
    // Selecting the first item re-runs updateButtons through itemSelectionChanged.
    if (ListViewBackup->topLevelItemCount() > 0)
        ListViewBackup->setCurrentItem(ListViewBackup->topLevelItem(0));
    // While busy, the busy text is kept rather than replaced by the "none yet" note.
    if (copies.isEmpty() && !m_busy)
        LabelStatus->setText(QStringLiteral("バックアップはまだありません。"));
    updateButtons();
}

void TFormBackup::SetOptions(const Backup::Options &options)
{
    // The flag is held for all three setters, so one SetOptions call emits no optionsChanged at
    // all.
    m_settingOptions = true;
    EditFolder->setText(QDir::toNativeSeparators(options.folder));
    SpinKeep->setValue(options.keepNewest);
    CheckBoxAutomatic->setChecked(options.automatic);
    m_settingOptions = false;
}

void TFormBackup::SetBusy(const QString &text)
{
    m_busy = true;
    LabelStatus->setText(text);
    updateButtons();
}

void TFormBackup::SetIdle(const QString &text)
{
    m_busy = false;
    LabelStatus->setText(text);
    updateButtons();
}

bool TFormBackup::ChosenCopy(Backup::Copy *copy) const
{
    // A current item can exist without being selected, for example after a Ctrl-click deselects
    // it. Both conditions are needed before a row counts as chosen.
    const int row = ListViewBackup->currentItem() && ListViewBackup->currentItem()->isSelected()
        ? ListViewBackup->indexOfTopLevelItem(ListViewBackup->currentItem())
        : -1;
    // This guards against a tree row that has no matching entry in m_copies.
    if (row < 0 || row >= m_copies.size())
        return false;
    *copy = m_copies.at(row);
    return true;
}

void TFormBackup::ChooseFolder(const QString &folder)
{
    // A relative path such as "bk" is resolved against the process's current directory before it
    // is shown and emitted.
    EditFolder->setText(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    emitOptions();
}

void TFormBackup::emitOptions()
{
    if (m_settingOptions)
        return;
    Backup::Options options;
    // This reverses the native-separator form used for display, so the owner receives forward
    // slashes.
    options.folder = QDir::fromNativeSeparators(EditFolder->text());
    options.keepNewest = SpinKeep->value();
    options.automatic = CheckBoxAutomatic->isChecked();
    emit optionsChanged(options);
}

void TFormBackup::updateButtons()
{
    Backup::Copy copy;
    // Only these three buttons follow m_busy. The folder-open button, the spin box and the
    // checkbox stay usable during a run.
    ButtonBackupNow->setEnabled(!m_busy);
    ButtonRestore->setEnabled(!m_busy && ChosenCopy(&copy));
    ButtonFolderChange->setEnabled(!m_busy);
}
