#pragma once
// The evaluation (feedback) templates (T_EvaluationTemplate): one flat list
// shared by every login, in the user's order (SortNumber from 0).
//
// Names are unique, compared without case, and never empty; saving under a
// name in use overwrites that template and keeps its place. The comment is
// stored exactly as given: quotes, blanks and line breaks included.
//
// Every write that refuses its input returns false with a message for the
// user in *error and leaves the table as it was.
#include <QString>
#include <QStringList>

#include "storage/TemplateFlags.h"

struct EvaluationTemplateRow
{
    QString saveName;
    int evaluation = -1;  // position in Ratings(); -1 when none is stored
    QString message;
    int sortNumber = 0;
    TemplateFlags flags{};
};

class EvaluationTemplateTable
{
public:
    // The ratings a template can select, in their fixed order; the stored
    // Evaluation is the position in this list.
    static const QStringList &Ratings();

    // The names in list order.
    QStringList Names() const;
    bool Find(const QString &name, EvaluationTemplateRow *row) const;

    enum class SaveResult { Added, Overwritten, Refused };
    // Overwrites the template of that name (rating, comment, flags; its place
    // stays), or appends a new template at the end of the list.
    SaveResult Save(const QString &name, int evaluation, const QString &message, const TemplateFlags &flags,
                    QString *error);
    bool Rename(const QString &oldName, const QString &newName, QString *error);
    // Removes the template; the others close up. False when there is none of
    // that name.
    bool Remove(const QString &name);
    // Stores the list order: names[i] gets SortNumber i. Names not in the
    // table are passed over; templates not named keep their place after the
    // named ones.
    void StoreOrder(const QStringList &names);
    // Moves the template at `from` to position `to` of the list and stores
    // the new order.
    bool MoveTo(int from, int to);

private:
    void writeOrder(const QStringList &names) const;
};
