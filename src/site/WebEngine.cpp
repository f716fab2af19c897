#include "site/WebEngine.h"

#include "site/CookieStore.h"
#include "site/WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QThread>

// Qt's own setter of the context every OpenGL context of the process shares
// with; the engine needs one, and it is made only when the engine comes.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

class Host : public WebHost
{
public:
    QString ProfileDirectory() override { return CookieStore::defaultProfileDir(); }
    void Attach(WebCookieSide *side) override { CookieStore::attachBrowser(side); }
    void Detach(WebCookieSide *side) override { CookieStore::detachBrowser(side); }
    void CookieAdded(WebCookieSide *side, const QNetworkCookie &cookie) override
    {
        CookieStore::browserAdded(side, cookie);
    }
    void CookieRemoved(WebCookieSide *side, const QNetworkCookie &cookie) override
    {
        CookieStore::browserRemoved(side, cookie);
    }
};

struct State
{
    bool tried = false;
    WebModule *module = nullptr;
    QString error;
};

State &state()
{
    static State s;
    return s;
}

QStringList candidates()
{
    const QString override = qEnvironmentVariable("TESSALY_WEB_MODULE");
    if (!override.isEmpty())
        return {override};
    const QDir here(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("tessaly_web.so");
    return {here.filePath(name), here.filePath(QStringLiteral("../libexec/tessaly/") + name)};
}

// The engine shares its drawing with the windows through one OpenGL context;
// without it the engine cannot start. Qt makes that context at start when
// asked; here it is made just before the engine loads.
void provideShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    // Without OpenGL (an offscreen session) the engine draws in software.
    context->create();
    qt_gl_set_global_share_context(context);
    // The attribute tells the engine the context is there; Qt warns that it
    // is set late, which is the point, so the warning is held back.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
}

WebModule *load()
{
    State &s = state();
    if (s.tried)
        return s.module;
    s.tried = true;
    QString file;
    for (const QString &candidate : candidates()) {
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty()) {
        s.error = QStringLiteral("ブラウザのモジュール（tessaly_web.so）が見つかりません。");
        return nullptr;
    }
    provideShareContext();
    auto *library = new QLibrary(file);   // kept loaded for the rest of the run
    library->setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<WebModuleEntry>(library->resolve(WebModuleEntryName));
    if (!entry) {
        s.error = QStringLiteral("ブラウザを読み込めませんでした：") + library->errorString();
        return nullptr;
    }
    static Host host;
    s.module = entry(&host, WebModuleInterfaceVersion);
    if (!s.module)
        s.error = QStringLiteral("ブラウザのモジュールがこのプログラムと合いません：") + file;
    return s.module;
}

} // namespace

std::unique_ptr<WebPage> WebEngine::CreatePage(WebPage::Kind kind)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    WebModule *module = load();
    return module ? module->CreatePage(kind) : nullptr;
}

bool WebEngine::Loaded()
{
    return state().module != nullptr;
}

QString WebEngine::ErrorText()
{
    return state().error;
}
