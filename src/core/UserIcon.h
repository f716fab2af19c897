#pragma once
// The user's own icons (won-auction rows, navi templates): a picture file
// (.ico, .png, .svg or any other format the image plugins read) shown at
// 16 by 16 pixels.
#include <QIcon>
#include <QString>

// The picture of `path`; a null icon when the file is missing or is not a
// picture, with the reason in Japanese in *error when given.
QIcon LoadUserIcon(const QString &path, QString *error = nullptr);
// The file types offered by the open dialog.
QString UserIconFileFilter();
