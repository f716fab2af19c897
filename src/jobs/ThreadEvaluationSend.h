#pragma once
// The evaluation batch: one evaluation per item, each posted through an
// evaluation write window on the GUI thread (ThreadPostSequence), with the
// batch's lines for the message list.
#include <QStringList>

#include "jobs/ThreadPostSequence.h"
#include "storage/TemplateFlags.h"

struct EvaluationPostItem
{
    QString aid;
    QString displayId;  // the seller evaluated
    QString pageUrl;    // the auction's item page
};

class ThreadEvaluationSend : public ThreadPostSequence
{
    Q_OBJECT
public:
    explicit ThreadEvaluationSend(QObject *parent = nullptr) : ThreadPostSequence(parent) {}

    QString LoginId;
    int TabId = 0;
    bool FlgPluralUpdate = true;
    QString MessageBody;
    QString EvaluationText;  // the rating as the site's form names it
    TemplateFlags Flags{};
    QList<EvaluationPostItem> Items;

protected:
    int ItemCount() const override { return int(Items.size()); }
    void ItemFinished(int index, int status, const QString &resultText) override;
};
