/*
 * Holds the shared worker pool and a wrapper that runs an action with no result through Ask.
 */
#include "site/SiteAsk.h"

namespace SiteAsk {

QThreadPool *Pool()
{
    // Created once on first use, limited to two threads, and never deleted.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

void Do(QObject *context, std::function<void()> action, std::function<void()> then)
{
    // The action's result is a dummy true so the typed Ask can carry it. then may be empty.
    Ask<bool>(
        context,
        [action = std::move(action)] {
            action();
            return true;
        },
        [then = std::move(then)](bool) {
            if (then)
                then();
        });
}

} // namespace SiteAsk
