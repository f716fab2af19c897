#pragma once
// The workflow commands on the selected rows of the active list: the five
// flags (set or clear, one or all), the contact method and the
// evaluation-needed mark, with their confirmation questions. Each command is
// one transaction for all rows; every list then shows the new value with one
// repaint.
#include <QDate>
#include <QObject>
#include <QStringList>

#include <functional>

class MainActions;
class ShellPort;
class TFrameBid;
struct BidRowsChange;
struct MainWindowSettings;

class WorkflowController : public QObject
{
    Q_OBJECT
public:
    // `activeFrame`: the frame of the active list tab (null on the navi tab);
    // `frames`: every list tab's frame.
    WorkflowController(ShellPort &shell, MainActions &actions, const MainWindowSettings &settings,
                       std::function<TFrameBid *()> activeFrame, std::function<QList<TFrameBid *>()> frames,
                       QObject *parent = nullptr);

    // `kind`: WorkflowFlags::FlagKind (a flag's sub-item, or -1 for all five).
    void SetFlags(int kind, bool set);
    // The double-click on a flag cell of `frame` (flag 0 address .. 4 end).
    void ToggleFlagCell(TFrameBid *frame, int flagIndex, bool set);
    // kind 0 empty, 1 "ナビ" / "必要", 2 "メール" / "不要".
    void SetContactMethod(int kind);
    void SetEvaluationMark(int kind);

    // The confirmation question; the shell's box unless replaced (tests).
    std::function<bool(const QString &question)> Ask;
    // Today's date for a flag set with BidFlg 2 (tests give a fixed day).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

private:
    // The deals a command works on, taken before its question: the list may
    // be refilled or its tab removed while the question is open.
    struct Deals
    {
        QString loginId;
        QStringList auctionIds;
    };
    void setFlagsOn(TFrameBid *frame, int kind, bool set);
    // The frame's login and the auction IDs of its selected rows; no IDs (and
    // the message said) when none is selected.
    Deals selectedDeals(TFrameBid *frame);
    void show(const BidRowsChange &change);

    ShellPort &m_shell;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    std::function<TFrameBid *()> m_activeFrame;
    std::function<QList<TFrameBid *>()> m_frames;
};
