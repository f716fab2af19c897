#pragma once
// The lower part of the navi search window and of an auction's navi list:
// a list of stored navi messages (icon, 商品ID, 商品名, 投稿者, 氏名, No,
// 件名, メッセージ, 投稿日時) over the chosen message's details and text. The
// list sorts by a click on a column (again on the same column: the other
// direction); the text copies with the number rules of the settings.
#include <QString>
#include <QWidget>

#include "storage/MainWindowSettings.h"

class IniFile;
class NaviListLook;
class NaviMessageListModel;
class QFormLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeView;

class NaviHitsPane : public QWidget
{
    Q_OBJECT
public:
    NaviHitsPane(const MainWindowSettings &settings, QWidget *parent);

    // A read-only report list: whole rows chosen, several at once, sorted by
    // a click on a column header.
    static QTreeView *NewReportList(QWidget *parent, const char *name);
    // A read-only field with its label, added to a form.
    static QLineEdit *AddReadOnlyField(QFormLayout *form, const QString &label);

    NaviMessageListModel *model() const { return m_model; }
    QTreeView *list() const { return m_list; }
    QPlainTextEdit *memo() const { return m_memo; }
    QLineEdit *EditAid = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditWriter = nullptr;
    QLineEdit *EditSubject = nullptr;
    QLineEdit *EditDate = nullptr;

    // Sorts by the sort column and direction.
    void Sort();
    void ColumnClick(int column);
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDescending; }
    // The row shown in the details (-1 none) and showing it now.
    void ShowRow(int row);

    // List height, column widths (<widthPrefix>n), sort keys and the memo's
    // font size, in the window's section.
    void ReadLayout(const IniFile &ini, const QString &section, const QString &listHeightKey,
                    const QString &sortColumnKey, int mainFontSize);
    void WriteLayout(IniFile &ini, const QString &section, const QString &listHeightKey,
                     const QString &sortColumnKey) const;
    int fontSize() const;
    void setFontSize(int size);
    // "ナビフォントサイズ(&F)": the sixteen sizes from 8 to 72.
    QMenu *CreateFontSizeMenu(QWidget *parent);

private:
    void SelectionChanged();

    const MainWindowSettings &m_settings;
    NaviMessageListModel *m_model = nullptr;
    NaviListLook *m_look = nullptr;
    QTreeView *m_list = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QSplitter *m_splitter = nullptr;
    QTimer *m_showTimer = nullptr;
    int m_sortColumn = 0;
    bool m_sortDescending = false;
};
