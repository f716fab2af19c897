#pragma once
// Everything the settings dialog shows of setting.ini: the options of section
// "Setting" with the dialog's defaults, the three font records and the seven
// label lists. Read when the dialog opens, written on its OK.
#include <QString>

#include "storage/MainWindowSettings.h"

class IniFile;

struct SettingOptions
{
    // The keys the main window keeps, its font records and the label lists.
    MainWindowSettings values;
    // The keys the window reads at its deferred start instead.
    bool PrInsert = true;
    QString BidBackColor = QStringLiteral("16772829");   // decimal 0x00BBGGRR
    bool LoginAutoLogin = true;   // on in the dialog, although a missing key means off at start-up
    bool LoginRegistBidDownloadNow = false;
    int LoginRegistBidDownloadNowLimit = 1;

    // balloonDefault: the value LoginTaskTrayShowBalloon has when the key is
    // missing (the window's current switch).
    void Read(IniFile &ini, bool balloonDefault);

    // Writes every option and font record. The label lists are written only
    // when `listsChanged`: the items that `asRead` holds are removed first, then
    // the current ones are written, each in double quotes.
    void Write(IniFile &ini, const SettingOptions &asRead, bool listsChanged) const;
};
