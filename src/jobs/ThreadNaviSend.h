#pragma once
// The navi posting job: one message per item, each posted through the navi
// write window on the GUI thread (ThreadPostSequence). The reply window posts
// one item; the template tree's batch one per seller.
#include <QStringList>

#include "jobs/ThreadPostSequence.h"
#include "storage/TemplateFlags.h"

struct NaviPostItem
{
    QString aid;
    QString title;
    QString displayId;   // the seller
    int subjectKind = 0; // 1 to 4
    QString messageBody;
    TemplateFlags flags{};  // set after a confirmed post
};

class ThreadNaviSend : public ThreadPostSequence
{
    Q_OBJECT
public:
    explicit ThreadNaviSend(QObject *parent = nullptr) : ThreadPostSequence(parent) {}

    QString LoginId;
    int TabId = 0;
    bool FlgPluralUpdate = false;
    // The batch reports each item on the message list; a single post leaves
    // that to its window.
    bool ReportItems = false;
    QList<NaviPostItem> Items;

protected:
    int ItemCount() const override { return int(Items.size()); }
    void ItemFinished(int index, int status, const QString &resultText) override;
};
