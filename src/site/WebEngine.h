#pragma once
// The embedded browser engine, loaded at its first use. The program starts
// without it (the engine and its graphics stack are large and slow to load);
// the first login by browser, browser window or posting loads the module that
// holds it, on the GUI thread.
//
// The module is looked for next to the program (a build folder), then in
// ../libexec/tessaly/ (an installed program); TESSALY_WEB_MODULE names another
// file (the tests).
#include <QString>

#include <memory>

#include "site/WebPage.h"

namespace WebEngine {

// A page of that kind on the program's browser profile, or nothing when the
// engine cannot be loaded (ErrorText() says why). GUI thread only.
std::unique_ptr<WebPage> CreatePage(WebPage::Kind kind);

// Whether the engine has been loaded (tests; the start must not load it).
bool Loaded();

// Why the engine could not be loaded, in the program's words; empty while
// nothing failed.
QString ErrorText();

} // namespace WebEngine
