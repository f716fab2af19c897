#pragma once
// What the page steps of a post ask between steps: whether to hold (the stop
// question is open), whether the user stopped the post, whether nobody waits
// for the result any more. Before the final button the steps call
// PointOfNoReturn: from there on nothing stops the post.
#include <QObject>
#include <QTimer>

#include <functional>

struct PostGate
{
    std::function<bool()> Paused;
    std::function<bool()> StopRequested;
    std::function<bool()> Abandoned;
    std::function<void()> PointOfNoReturn;

    // Runs `next(stopped)` once the post is not paused (checked every 50 ms);
    // nothing runs when it was abandoned meanwhile.
    void WhenFree(QObject *context, std::function<void(bool stopped)> next) const
    {
        if (Abandoned && Abandoned())
            return;
        if (Paused && Paused()) {
            const PostGate gate = *this;
            QTimer::singleShot(50, context, [gate, context, next] { gate.WhenFree(context, next); });
            return;
        }
        next(StopRequested && StopRequested());
    }
};
