#pragma once
// The navi templates and the folders that group them (T_NaviTemplate), one
// tree shared by every login.
//
// A node is a folder or a template; NaviTemplateId names it and ParentId is
// the enclosing folder's identifier, "-1" at the top level. SortNumber orders
// siblings from 0; SerialSortNumber numbers every node of the tree in one
// depth-first walk (a node before its children), from 0, which is the order
// the template menus list templates in. Every change of the tree's shape
// (add, remove, move) rewrites both numbers in the same transaction, so the
// stored order is always whole.
//
// Names (SaveName) are unique over templates and folders together, compared
// without case, and never empty: a template is found by its name, so a second
// row of the same name would be overwritten or applied in its place.
//
// Every write that refuses its input returns false with a message for the
// user in *error and leaves the table as it was.
#include <QString>
#include <QStringList>
#include <QVector>

#include "storage/TemplateFlags.h"

struct NaviTemplateRow
{
    QString id;        // NaviTemplateId
    QString parentId;  // "-1" at the top level
    QString saveName;
    bool folder = false;
    int subject = 0;   // 1 to 4; 0 when none is stored
    QString message;
    TemplateFlags flags{};
    int sortNumber = 0;
    int serialSortNumber = 0;
    bool expanded = false;
    QString iconFilePath;  // as stored: a leading "\APP\" stands for the data folder
};

// What the editor writes into a template.
struct NaviTemplateContent
{
    int subject = 0;   // 1 to 4
    QString message;
    TemplateFlags flags{};
};

class NaviTemplateTable
{
public:
    // ParentId of the top level.
    static QString TopLevelId();
    // The four standard subjects; subject n (1 to 4) is SubjectTexts()[n - 1].
    static const QStringList &SubjectTexts();
    // The text of subject 1 to 4, empty for anything else.
    static QString SubjectText(int subject);

    // Rows written without an identifier or parent get a new identifier and
    // the top level. Returns how many rows were repaired.
    int RepairRows();
    // Five random digits, the first not "0", not used by any row.
    QString NewNaviTemplateId();

    // Every row, siblings in their stored order.
    QVector<NaviTemplateRow> AllRows() const;
    // The nodes reachable from the top level, depth-first: a node before its
    // children, children before the node's next sibling.
    QVector<NaviTemplateRow> TreeOrder() const;
    bool FindById(const QString &id, NaviTemplateRow *row) const;
    // The row of that name (compared without case).
    bool FindByName(const QString &name, NaviTemplateRow *row) const;

    enum class SaveResult { Added, Overwritten, Refused };
    // Saves the editor's template: overwrites the template of that name
    // (keeping its place in the tree), or adds a new template as the last
    // child of `parentId`. A name used by a folder is refused.
    SaveResult Save(const QString &parentId, const QString &name, const NaviTemplateContent &content,
                    QString *id, QString *error);
    // A new template or folder as the last child of `parentId`.
    bool AddTemplate(const QString &parentId, const QString &name, const NaviTemplateContent &content,
                     QString *newId, QString *error);
    bool AddFolder(const QString &parentId, const QString &name, QString *newId, QString *error);
    bool Rename(const QString &id, const QString &newName, QString *error);
    // Removes the node and, for a folder, everything in it. Returns the number
    // of rows removed.
    int Remove(const QString &id);
    void SetIcon(const QString &id, const QString &storedIconPath);
    void SetExpanded(const QString &id, bool expanded);
    // Puts the node among the children of `newParentId` (a folder or the top
    // level) before the child now at `beforeRow`; -1 or a row past the end
    // appends. beforeRow counts the children as they are before the move, the
    // node itself included when it is already one of them. A folder cannot go
    // into itself or into a folder inside it.
    bool Move(const QString &id, const QString &newParentId, int beforeRow, QString *error);

    // Checks a name for a new node or a rename; empty when it may be used.
    QString NameProblem(const QString &name) const;

private:
    bool findOne(const QString &condition, const QString &parameter, const QString &value,
                 NaviTemplateRow *row) const;
    bool Insert(const QString &parentId, const QString &name, bool folder,
                const NaviTemplateContent &content, QString *newId, QString *error);
};
