#pragma once
// The browser page a posting is made through (a navi message, an evaluation):
// the site's own forms are loaded, filled and sent on the shared profile, so
// the post carries the logged-in session's cookies and the form's own
// encoding. The page steps, each answering through a callback once its page
// has completed (or failed, or run out of time):
//
//   Load(url)              loads a page;
//   FillAndSubmit(rules)   walks every element in document order and fills
//                          those the rules name (by tag, input type and name),
//                          then sends the form of the element a rule marks;
//   SubmitOnce(caption)    the final button: the form of the first input
//                          button whose caption contains `caption`, read
//                          from the page, is sent by the program itself on
//                          a connection of its own (OneShotPost) so that it
//                          reaches the site at most once; answers with the
//                          result page's text;
//   ReadBody()             the body's outer HTML.
//
// Values reach the page's script as one JSON document, never as script text.
// A page asking for a new window, or a page that fails to load, raises
// failed(); the owner decides what that means for its post.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTimer;
class WebPage;

class PostingBrowser : public QObject
{
    Q_OBJECT
public:
    // What an element gets.
    struct FieldRule
    {
        enum Kind { SetValue, CheckEqual, ChooseOptionText };
        QString tag;       // "TEXTAREA", "INPUT", "SELECT"
        QString type;      // inputs: "radio", "text", ...; empty: any
        QString name;      // empty: any
        Kind kind = SetValue;
        QString value;     // the text, the radio's value, the option's text
        bool submitsForm = false;  // the form of the last such element is sent
        bool required = true;      // without a match nothing is sent
    };

    enum class Outcome {
        Sent,          // a form was sent and the answer page completed
        NothingSent,   // the page lacks what the step needs: nothing was sent
        Failed,        // a page did not complete (error, time limit, new window)
    };
    struct StepResult
    {
        Outcome outcome = Outcome::Failed;
        QString missing;   // NothingSent: the element that was not found ("form", a name)
        int maxLength = 0; // NothingSent because a text is longer than its element accepts
    };

    // The final request's outcome.
    struct FinalResult
    {
        enum Kind {
            NotSent,   // nothing left the program (no button, no form, no connection)
            Unknown,   // the request went out but no whole answer came back
            Answered,  // the site answered; `page` is its text
        };
        Kind kind = NotSent;
        QString missing;  // NotSent: what the page lacked ("form", the caption), or empty
        QString reason;   // NotSent, Unknown: why
        QString page;     // Answered: the result page (after a redirect: its target)
    };

    explicit PostingBrowser(QObject *parent = nullptr);
    ~PostingBrowser() override;

    // Made at first use, on the shared profile; nothing when the browser
    // engine cannot be loaded (every step then fails with its reason).
    WebPage *page();
    // The longest wait for one page, in milliseconds (60 s unless changed).
    void SetWaitLimit(int ms) { m_waitLimitMs = ms; }

    void Load(const QUrl &url, std::function<void(bool ok)> done);
    void FillAndSubmit(const QList<FieldRule> &rules, std::function<void(StepResult)> done);
    void SubmitOnce(const QString &captionPart, std::function<void(const FinalResult &)> done);
    void ReadBody(std::function<void(bool ok, const QString &html)> done);

    // Drops the step under way: its callback never runs.
    void Abort();
    bool StepRunning() const { return m_step != nullptr; }

    // Not for the program: a step's script with its JSON argument, as it is
    // run (tests check that values stay data).
    static QString FillScript(const QList<FieldRule> &rules);
    static QString CollectScript(const QString &captionPart);

signals:
    // A page asked for a new window or failed to load.
    void failed(const QString &reason);

private:
    struct Step;
    void begin(Step *step);
    void runScript(const QString &script, std::function<void(StepResult)> done);
    void pageLoaded(bool ok);
    void finish(bool ok);
    void raiseFailure(const QString &reason);
    // True (and the step under way fails) when there is no page.
    bool engineMissing();

    std::unique_ptr<WebPage> m_page;
    QTimer *m_limit = nullptr;
    Step *m_step = nullptr;
    quint64 m_serial = 0;
    int m_waitLimitMs = 60000;
};
