#pragma once
// Characters the auction site's Shift_JIS forms carry, and those they cannot.
//
// Some characters have two Unicode readings, and Japanese input methods on
// Linux type the one Windows' Shift_JIS lacks: the wave dash 〜 (U+301C)
// where Windows has the full-width tilde ～, the minus sign − for －, and so
// on. The browser's form encoder sends them as their Shift_JIS look-alike, and
// the site reads them so. FormText makes that substitution itself, so what is
// checked, posted and shown is the same text. Only what has no form at all
// (emoji, most characters outside Japanese) is refused: it would reach the
// seller as "?" or a numeric reference.
#include <QString>
#include <QStringList>

// The text as the form sends it: 〜→～, −→－, ‖→∥, ¢→￠, £→￡, ¬→￢, —→―,
// ¦→￤, ¥→￥, ‾→￣. Every other character stays.
QString FormText(const QString &text);

// The distinct characters of `text` without a Shift_JIS form even after
// FormText, in the order they first appear. A character outside the basic
// plane (most emoji) is one entry.
QStringList CharactersOutsideCp932(const QString &text);

// A message for the user naming those characters (with their code points, as
// some are invisible), asking to replace them before `action` ("保存" in the
// template editors, "送信" in the posting windows); empty when the list is
// empty.
QString Cp932ProblemMessage(const QStringList &characters, const QString &action = QStringLiteral("保存"));
