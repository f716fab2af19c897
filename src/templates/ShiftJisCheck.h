#pragma once
// Characters the auction site's Shift_JIS (CP932) forms cannot carry: emoji,
// most characters outside Japanese and a few symbols. A message holding one
// would reach the seller with "?" in its place, so the editors name them
// before a template is saved, and posting can do the same.
#include <QString>
#include <QStringList>

// The distinct characters of `text` without a CP932 form, in the order they
// first appear. A character outside the basic plane (most emoji) is one entry.
QStringList CharactersOutsideCp932(const QString &text);

// A message for the user naming those characters (with their code points, as
// some are invisible); empty when the list is empty.
QString Cp932ProblemMessage(const QStringList &characters);
