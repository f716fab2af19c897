#include "site/WebEngine.h"

#include "site/CookieStore.h"
#include "site/WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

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
    // Prepare(): under way, done, and who waits for it.
    bool preparing = false;
    bool prepared = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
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

QString moduleFile()
{
    for (const QString &candidate : candidates()) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

// On a worker thread: the module and the engine's libraries are mapped (the
// largest part of the program by far), and the engine's data files, which
// its start reads, are brought into memory. The GUI thread then finds them
// loaded.
void readAhead(const QString &file)
{
    const QDir resources(QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources"));
    for (const QFileInfo &data : resources.entryInfoList({QStringLiteral("*.pak"), QStringLiteral("*.dat"),
                                                          QStringLiteral("*.bin")}, QDir::Files)) {
        if (data.fileName().contains(QLatin1String("devtools")))
            continue;
        QFile in(data.filePath());
        if (in.open(QIODevice::ReadOnly))
            while (!in.read(1 << 20).isEmpty()) {
            }
    }
    QLibrary library(file);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    library.load();
}

WebModule *load()
{
    State &s = state();
    if (s.tried)
        return s.module;
    s.tried = true;
    const QString file = moduleFile();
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

namespace {

// Everyone waiting for Prepare() goes on, each in a turn of its own.
void prepared()
{
    State &s = state();
    s.preparing = false;
    s.prepared = true;
    const auto waiting = std::exchange(s.waiting, {});
    for (const auto &[context, ready] : waiting)
        if (context)
            QTimer::singleShot(0, context, ready);
}

} // namespace

void WebEngine::Prepare(QObject *context, std::function<void()> ready)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    State &s = state();
    s.waiting.append({QPointer<QObject>(context), std::move(ready)});
    if (s.prepared || (s.tried && !s.module)) {
        prepared();
        return;
    }
    if (s.preparing)
        return;
    s.preparing = true;
    QCoreApplication *app = QCoreApplication::instance();
    // Each step is one turn of the event loop; the window answers between them.
    QTimer::singleShot(0, app, [app] {
        const QString file = moduleFile();
        if (file.isEmpty() || state().tried) {
            load();   // says why, or has the module already
            QTimer::singleShot(0, app, [] {
                if (WebModule *module = state().module)
                    module->PrepareProfile();
                prepared();
            });
            return;
        }
        // The engine draws through a context shared with the windows.
        provideShareContext();
        auto *reading = new QFutureWatcher<void>(app);
        QObject::connect(reading, &QFutureWatcher<void>::finished, app, [app, reading] {
            reading->deleteLater();
            // Mapped already: the module only answers now.
            if (!load()) {
                prepared();
                return;
            }
            // The profile starts the engine itself: a turn of its own.
            QTimer::singleShot(0, app, [] {
                state().module->PrepareProfile();
                prepared();
            });
        });
        reading->setFuture(QtConcurrent::run(readAhead, file));
    });
}

bool WebEngine::Loaded()
{
    return state().module != nullptr;
}

QString WebEngine::ErrorText()
{
    return state().error;
}
