#pragma once
// Site questions asked for the window (who is logged in, does the site want the
// password again, an auction's end time, logging out) run on a worker thread,
// never on the GUI thread: a slow or hung site leaves the window answering.
// The answer is handed to `then` on the thread of `context` (the GUI thread),
// unless `context` is gone by then.
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace SiteAsk {

// The threads the questions run on (a few; each keeps its connections).
QThreadPool *Pool();

template <typename T>
void Ask(QObject *context, std::function<T()> question, std::function<void(T)> then)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, then] {
        watcher->deleteLater();
        if (then)
            then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(Pool(), std::move(question)));
}

// A question without an answer value.
void Do(QObject *context, std::function<void()> action, std::function<void()> then);

} // namespace SiteAsk
