#pragma once
// A user's text as the pattern of `LIKE ... ESCAPE '\'`: the text anywhere in
// the value, with "%", "_" and the escape character itself matching literally.
#include <QString>

QString LikeContainsPattern(const QString &text);
