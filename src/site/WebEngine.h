#pragma once
// The embedded browser engine, loaded at its first use. The program starts
// without it (the engine and its graphics stack are large and slow to load).
// Prepare() brings it up without holding up the window: the module and the
// engine's libraries and data files are read on a worker thread, and what
// must happen on the GUI thread (the shared OpenGL context, the browser
// profile, which starts the engine) runs in event-loop turns of its own. The
// login browser prepares it so; a page asked for before that (a browser or
// posting window) loads it at once, on the GUI thread.
//
// The module is looked for next to the program (a build folder), then in
// ../libexec/tessaly/ (an installed program); TESSALY_WEB_MODULE names another
// file (the tests).
#include <QString>

#include <functional>
#include <memory>

class QObject;

#include "site/WebPage.h"

namespace WebEngine {

// A page of that kind on the program's browser profile, or nothing when the
// engine cannot be loaded (ErrorText() says why). GUI thread only.
std::unique_ptr<WebPage> CreatePage(WebPage::Kind kind);

// Brings the engine up in steps (see above); `ready` runs on the GUI thread,
// never inside this call, once CreatePage() costs little (or the engine
// could not be loaded: CreatePage() then gives nothing). Nothing runs once
// `context` is gone. GUI thread only.
void Prepare(QObject *context, std::function<void()> ready);

// Whether the engine has been loaded (tests; the start must not load it).
bool Loaded();

// Why the engine could not be loaded, in the program's words; empty while
// nothing failed.
QString ErrorText();

} // namespace WebEngine
