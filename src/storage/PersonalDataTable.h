#pragma once
// The user's own contact data (T_PersonalData, one row): the templates' %my…%
// placeholders and the reply window's quotation use it.
#include <QString>

namespace PersonalDataTable {

struct PersonalData
{
    QString name;
    QString namePhonetic;
    QString post;
    QString address1;
    QString tel;
    QString mail;
};

// The stored row; every field empty when there is none.
PersonalData Read();

// Replaces the stored row by `data`. Run it inside the caller's transaction;
// throws Db::DatabaseError when a statement fails.
void Replace(const PersonalData &data);

// The name (as the settings dialog labels it) of the first field holding a
// line break, or the empty text when none does: the data is used on single
// lines (templates, the seller's form), so a break would split it.
QString FieldWithLineBreak(const PersonalData &data);

} // namespace PersonalDataTable
