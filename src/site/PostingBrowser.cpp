/*
 * Drives one page through the posting steps and turns each step's page events and script answers
 * into one callback. Load and FillAndSubmit each create a Step, start the wait timer and end in
 * finish(), which hands the Step's callback its result. A new step, Abort or the destructor drops
 * the previous Step without calling it. Scripts get their values as a JSON argument built by
 * withArgument and answer with maps. SubmitOnce reads the form through the page, sends it with
 * OneShotPost, and loads a redirect target as an ordinary Load step.
 */
#include "site/PostingBrowser.h"

#include "core/Cp932.h"
#include "site/FormEncoding.h"
#include "site/JapaneseText.h"
#include "site/OneShotPost.h"
#include "site/WebEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace {

// Fills the elements the rules name, in document order, and sends the form of
// the last element a submitting rule matched. Answers {sent, missing, maxLength}.
const char *const FillSource = R"JS(
(function (a) {
  var rules = a.rules, hits = [], form = null, i, j;
  for (j = 0; j < rules.length; ++j) hits.push(0);
  var all = document.getElementsByTagName('*');
  for (i = 0; i < all.length; ++i) {
    var e = all[i];
    for (j = 0; j < rules.length; ++j) {
      var r = rules[j];
      if (e.tagName !== r.tag) continue;
      if (r.type && (e.getAttribute('type') || 'text').toLowerCase() !== r.type) continue;
      if (r.name && (e.getAttribute('name') || '') !== r.name) continue;
      if (r.kind === 'value') {
        var limit = e.maxLength;
        if (limit > 0 && r.value.length > limit) return { sent: false, missing: r.name || r.tag, maxLength: limit };
        e.value = r.value;
        hits[j]++;
      } else if (r.kind === 'check') {
        e.checked = (e.value === r.value);
        if (e.checked) hits[j]++;
      } else if (r.kind === 'option') {
        var found = -1;
        for (var k = 0; k < e.options.length; ++k)
          if (e.options[k].text.replace(/^\s+|\s+$/g, '') === r.value) { found = k; break; }
        if (found < 0) continue;
        e.selectedIndex = found;
        hits[j]++;
      }
      if (r.submits && e.form) form = e.form;
    }
  }
  for (j = 0; j < rules.length; ++j)
    if (rules[j].required && !hits[j]) return { sent: false, missing: rules[j].name || rules[j].tag, maxLength: 0 };
  if (!form) return { sent: false, missing: 'form', maxLength: 0 };
  HTMLFormElement.prototype.submit.call(form);
  return { sent: true, missing: '', maxLength: 0 };
})(%1)
)JS";

// What the first input button whose caption contains the text would send:
// its form's address, method, encoding and fields in the order a browser
// sends them (the button's own name and value among them), and the page's
// charset. Nothing is sent.
const char *const CollectSource = R"JS(
(function (a) {
  var all = document.getElementsByTagName('input'), button = null, i;
  for (i = 0; i < all.length; ++i) {
    var e = all[i], t = (e.getAttribute('type') || 'text').toLowerCase();
    if ((t === 'submit' || t === 'button' || t === 'image') && (e.value || '').indexOf(a.caption) >= 0 && e.form) {
      button = e;
      break;
    }
  }
  if (!button) return { found: false, missing: a.caption };
  var form = button.form, fields = [];
  var crlf = function (v) { return String(v).replace(/\r\n|\r|\n/g, '\r\n'); };
  for (i = 0; i < form.elements.length; ++i) {
    var el = form.elements[i], name = el.getAttribute('name');
    if (!name || el.disabled) continue;
    var tag = el.tagName, type = (el.getAttribute('type') || '').toLowerCase();
    if (tag === 'INPUT' && (type === 'submit' || type === 'button' || type === 'image' || type === 'reset')) {
      if (el === button && type !== 'button') fields.push([name, el.value]);
      continue;
    }
    if (tag === 'BUTTON' || tag === 'FIELDSET' || tag === 'OBJECT' || tag === 'OUTPUT') continue;
    if (tag === 'INPUT' && (type === 'checkbox' || type === 'radio') && !el.checked) continue;
    if (tag === 'INPUT' && type === 'file') continue;
    if (tag === 'SELECT') {
      for (var k = 0; k < el.options.length; ++k)
        if (el.options[k].selected && !el.options[k].disabled) fields.push([name, el.options[k].value]);
      continue;
    }
    fields.push([crlf(name), crlf(el.value)]);
  }
  return { found: true, action: form.action, method: (form.getAttribute('method') || 'get').toLowerCase(),
           enctype: (form.getAttribute('enctype') || 'application/x-www-form-urlencoded').toLowerCase(),
           charset: document.characterSet, referer: location.href, agent: navigator.userAgent,
           fields: fields };
})(%1)
)JS";

// Puts the compact JSON where the script has %1, so the argument arrives as an object literal.
// arg() does not scan the inserted text again, so a '%1' or a quote inside a value stays data. For
// example the caption Send gives (function (a) {...})({"caption":"Send"}).
QString withArgument(const char *source, const QJsonObject &argument)
{
    const QByteArray json = QJsonDocument(argument).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(source).arg(QString::fromUtf8(json));
}

// Maps each rule kind to the word the fill script branches on. The empty text for any other value
// matches no branch, so such a rule fills nothing and counts no hit.
QString kindName(PostingBrowser::FieldRule::Kind kind)
{
    switch (kind) {
    case PostingBrowser::FieldRule::SetValue:
        return QStringLiteral("value");
    case PostingBrowser::FieldRule::CheckEqual:
        return QStringLiteral("check");
    case PostingBrowser::FieldRule::ChooseOptionText:
        return QStringLiteral("option");
    }
    return QString();
}

} // namespace

// The step under way: what it waits for and whom it answers.
struct PostingBrowser::Step
{
    // Taken from m_serial in begin(). A script answer whose serial no longer matches belongs to a
    // dropped or replaced step and is ignored.
    quint64 serial = 0;
    bool awaitingScript = false;  // a form script runs; its answer is due
    bool awaitingPage = false;    // a page is loading
    bool pageDone = false;        // the page completed before the script answered
    // The load's outcome, kept for finish() when the script answers after the page has completed.
    bool pageOk = false;
    // Filled from the script's answer. finish() passes it on, with the outcome turned to Failed
    // when the page did not complete.
    StepResult scriptResult;
    // Only one of these two callbacks is set for a step, and finish() chooses by which one is set.
    std::function<void(bool)> loaded;           // Load
    std::function<void(StepResult)> submitted;  // FillAndSubmit
};

// The timer is single-shot. Every begin() restarts it, and finish() and Abort() stop it.
PostingBrowser::PostingBrowser(QObject *parent) : QObject(parent), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    // On timeout the page's loading is stopped, and the step ends as a failure through
    // raiseFailure, which also emits failed().
    connect(m_limit, &QTimer::timeout, this, [this] {
        if (m_page)
            m_page->Trigger(WebPage::Action::Stop);
        raiseFailure(QStringLiteral("ページが時間内に表示されませんでした。"));
    });
}

PostingBrowser::~PostingBrowser()
{
    // A pending step is deleted without running its callback.
    delete m_step;
}

WebPage *PostingBrowser::page()
{
    // The page is created on first use. If creation fails, the next call tries again.
    if (!m_page) {
        m_page = WebEngine::CreatePage(WebPage::Kind::Posting);
        if (!m_page)
            return nullptr;
        // A new-window request fails the running step. Every completed load goes to pageLoaded,
        // which decides what to do from the step's flags.
        m_page->NewWindowAsked = [this] { raiseFailure(QStringLiteral("ページが新しいウィンドウを開こうとしました。")); };
        m_page->LoadFinished = [this](bool ok) { pageLoaded(ok); };
    }
    return m_page.get();
}

bool PostingBrowser::engineMissing()
{
    // Callers begin their step before calling this, so the deferred raiseFailure has a step to
    // finish with false.
    if (page())
        return false;
    // Reported after the call, as every other failure of a step.
    QTimer::singleShot(0, this, [this] { raiseFailure(WebEngine::ErrorText()); });
    return true;
}

void PostingBrowser::begin(Step *step)
{
    // Any earlier step is dropped here without its callback, so at most one step is under way.
    delete m_step;
    // Serials only grow, and Abort advances them too, so an answer for an older step never
    // matches.
    step->serial = ++m_serial;
    m_step = step;
    // The time limit covers the whole step, script and page together.
    m_limit->start(m_waitLimitMs);
}

void PostingBrowser::Load(const QUrl &url, std::function<void(bool)> done)
{
    auto *step = new Step;
    step->awaitingPage = true;
    step->loaded = std::move(done);
    // begin() comes first so that, when the engine is missing, the deferred failure finishes this
    // step and calls done(false).
    begin(step);
    if (!engineMissing())
        m_page->Load(url);
}

void PostingBrowser::FillAndSubmit(const QList<FieldRule> &rules, std::function<void(StepResult)> done)
{
    // The result comes when the script reports that nothing was sent, or when the page the
    // submission loads completes, fails or times out.
    runScript(FillScript(rules), std::move(done));
}

// Tags are upper-cased to compare with the DOM's tagName, and types lower-cased to match the
// script's lowered type attribute. In the script, a text longer than an element's positive
// maxLength stops everything at once. For example, 150 characters into a maxLength of 100 answers
// maxLength 100 and sends nothing. Options are matched by trimmed text. A required rule with no
// hit, or no form from a submitting rule, also sends nothing.
QString PostingBrowser::FillScript(const QList<FieldRule> &rules)
{
    QJsonArray list;
    for (const FieldRule &r : rules) {
        list.append(QJsonObject{{QStringLiteral("tag"), r.tag.toUpper()},
                                {QStringLiteral("type"), r.type.toLower()},
                                {QStringLiteral("name"), r.name},
                                {QStringLiteral("kind"), kindName(r.kind)},
                                {QStringLiteral("value"), r.value},
                                {QStringLiteral("submits"), r.submitsForm},
                                {QStringLiteral("required"), r.required}});
    }
    return withArgument(FillSource, QJsonObject{{QStringLiteral("rules"), list}});
}

QString PostingBrowser::CollectScript(const QString &captionPart)
{
    // Only the caption part is passed. The script takes the first input of type submit, button or
    // image that belongs to a form and whose value contains it.
    return withArgument(CollectSource, QJsonObject{{QStringLiteral("caption"), captionPart}});
}

void PostingBrowser::SubmitOnce(const QString &captionPart, std::function<void(const FinalResult &)> done)
{
    // Each result reaches done through a zero-delay timer on this object, so done never runs
    // inside SubmitOnce itself.
    auto answer = [this, done](FinalResult r) {
        QTimer::singleShot(0, this, [done, r] { done(r); });
    };
    // Builds a result with kind left at NotSent. missing names what the page lacked and may be
    // empty.
    auto notSent = [answer](const QString &missing, const QString &reason) {
        FinalResult r;
        r.missing = missing;
        r.reason = reason;
        answer(r);
    };
    // SubmitOnce begins no Step of its own, so m_step and the wait timer stay untouched unless a
    // redirect is loaded.
    WebPage *p = page();
    if (!p) {
        notSent(QString(), WebEngine::ErrorText());
        return;
    }
    QPointer<PostingBrowser> self(this);
    // The wait limit is copied now, so the request uses the value in force at the call.
    const int limit = m_waitLimitMs;
    p->RunScript(CollectScript(captionPart), [self, answer, notSent, limit](const QVariant &collected) {
        if (!self)
            return;
        // Until the request is written nothing has reached the site: a page
        // that went away or a form we do not send ourselves means not sent.
        const QVariantMap form = collected.toMap();
        if (!collected.isValid() || form.isEmpty())
            return notSent(QString(), QStringLiteral("ページを読めませんでした。"));
        // found is false when no matching button exists. missing then carries the caption, and
        // reason stays empty.
        if (!form.value(QStringLiteral("found")).toBool())
            return notSent(form.value(QStringLiteral("missing")).toString(), QString());
        const QUrl action(form.value(QStringLiteral("action")).toString());
        // Only a POST encoded as application/x-www-form-urlencoded to an http or https address is
        // sent. A multipart or GET form, for example, is reported as not sent, with missing
        // 'form'.
        if (form.value(QStringLiteral("method")).toString() != QLatin1String("post")
            || form.value(QStringLiteral("enctype")).toString() != QLatin1String("application/x-www-form-urlencoded")
            || !action.isValid() || (action.scheme() != QLatin1String("https") && action.scheme() != QLatin1String("http")))
            return notSent(QStringLiteral("form"), QStringLiteral("送信フォームの形式が想定と違います。"));
        QList<QPair<QString, QString>> fields;
        for (const QVariant &f : form.value(QStringLiteral("fields")).toList()) {
            const QVariantList pair = f.toList();
            // A short pair yields empty strings rather than being skipped, which keeps the field
            // order the script produced.
            fields.append({pair.value(0).toString(), pair.value(1).toString()});
        }
        OneShotPost::Request request;
        request.url = action;
        // The body is encoded in the page's own charset, as the script read it from
        // document.characterSet.
        request.body = FormEncoding::UrlEncoded(fields, form.value(QStringLiteral("charset")).toString().toLatin1());
        // Referer and user agent are copied from the page the form was read on.
        request.referer = QUrl(form.value(QStringLiteral("referer")).toString());
        request.userAgent = form.value(QStringLiteral("agent")).toString().toLatin1();
        request.timeLimitMs = limit;
        OneShotPost::Send(request, [self, answer, action](const OneShotPost::Result &sent) {
            if (!self)
                return;
            FinalResult r;
            // Nothing went out, so kind stays NotSent and reason carries the connection's error.
            if (!sent.sent) {
                r.reason = sent.error;
                return answer(r);
            }
            // The request went out but no whole answer came back, so whether the site took it is
            // unknown.
            if (!sent.answered) {
                r.kind = FinalResult::Unknown;
                r.reason = sent.error;
                return answer(r);
            }
            const QByteArray location = sent.header("Location");
            if (sent.status >= 300 && sent.status < 400 && !location.isEmpty()) {
                // The result page lies behind a redirect: the browser fetches
                // it (a plain GET, nothing is sent again).
                const QUrl target = action.resolved(QUrl::fromEncoded(location));
                // Load is a full step with the wait timer, so Abort or a later step drops it, and
                // then answer never runs.
                self->Load(target, [self, answer](bool ok) {
                    if (!self)
                        return;
                    if (!ok) {
                        FinalResult unknown;
                        unknown.kind = FinalResult::Unknown;
                        unknown.reason = QStringLiteral("結果のページを表示できませんでした。");
                        return answer(unknown);
                    }
                    // The result text is the loaded page's body, read by script. A failed read
                    // gives Unknown with whatever text came back.
                    self->ReadBody([answer](bool read, const QString &html) {
                        FinalResult r;
                        r.kind = read ? FinalResult::Answered : FinalResult::Unknown;
                        r.page = html;
                        if (!read)
                            r.reason = QStringLiteral("結果のページを読めませんでした。");
                        answer(r);
                    });
                });
                return;
            }
            r.kind = FinalResult::Answered;
            // Without a redirect, the answer body is decoded through CP932 according to its
            // Content-Type header.
            r.page = Cp932::toUnicode(JapaneseText::toCp932(sent.body, sent.header("Content-Type")));
            answer(r);
        });
    });
}

// The script answer and the page load a submission triggers may arrive in either order, and the
// Step's flags join them.
void PostingBrowser::runScript(const QString &script, std::function<void(StepResult)> done)
{
    auto *step = new Step;
    step->awaitingScript = true;
    step->submitted = std::move(done);
    begin(step);
    if (engineMissing())
        return;
    // The serial is captured so the callback can tell whether its step is still the current one.
    const quint64 serial = step->serial;
    QPointer<PostingBrowser> self(this);
    m_page->RunScript(script, [self, serial](const QVariant &answer) {
        // Drops stale answers: the browser is gone, the step has finished or been replaced, or the
        // script already answered.
        if (!self || !self->m_step || self->m_step->serial != serial || !self->m_step->awaitingScript)
            return;
        Step *s = self->m_step;
        s->awaitingScript = false;
        // An invalid answer gives an empty map, so sent reads false and the step ends NothingSent
        // with an empty missing.
        const QVariantMap map = answer.toMap();
        s->scriptResult.missing = map.value(QStringLiteral("missing")).toString();
        s->scriptResult.maxLength = map.value(QStringLiteral("maxLength")).toInt();
        if (!map.value(QStringLiteral("sent")).toBool()) {
            // Nothing was sent, so no page will come.
            s->scriptResult.outcome = Outcome::NothingSent;
            // finish(true) keeps NothingSent; only ok false turns an outcome into Failed.
            self->finish(true);
            return;
        }
        s->scriptResult.outcome = Outcome::Sent;
        // The page may already have completed, as pageLoaded records. Otherwise awaitingPage makes
        // the next completed load finish the step.
        if (s->pageDone)
            self->finish(s->pageOk);
        else
            s->awaitingPage = true;
    });
}

// Begins no Step and starts no timer. The callback runs when the script answers, only while the
// browser exists, and an invalid answer reports ok false.
void PostingBrowser::ReadBody(std::function<void(bool, const QString &)> done)
{
    WebPage *p = page();
    if (!p) {
        QTimer::singleShot(0, this, [this, done] { done(false, QString()); });
        return;
    }
    QPointer<PostingBrowser> self(this);
    p->RunScript(QStringLiteral("document.body ? document.body.outerHTML : ''"),
                     [self, done](const QVariant &html) {
                         if (self)
                             done(html.isValid(), html.toString());
                     });
}

void PostingBrowser::pageLoaded(bool ok)
{
    Step *s = m_step;
    // A load with no step under way is ignored.
    if (!s)
        return;
    if (s->awaitingScript) {
        // The answer page came before the script's answer.
        s->pageDone = true;
        s->pageOk = ok;
        return;
    }
    // Any other load, such as one while no page is awaited, is ignored.
    if (!s->awaitingPage)
        return;
    // A failed load emits failed() and ends the step with ok false.
    if (!ok) {
        raiseFailure(QStringLiteral("ページを表示できませんでした。"));
        return;
    }
    finish(true);
}

// m_step is cleared before the callback runs, so the callback can begin a new step without begin()
// deleting this one. s is deleted afterwards.
void PostingBrowser::finish(bool ok)
{
    Step *s = m_step;
    m_step = nullptr;
    m_limit->stop();
    if (!s)
        return;
    if (s->loaded) {
        s->loaded(ok);
    } else if (s->submitted) {
        StepResult r = s->scriptResult;
        // ok false overrides the script's outcome. For example, Sent followed by a page that
        // failed to load gives Failed.
        if (!ok)
            r.outcome = Outcome::Failed;
        s->submitted(r);
    }
    delete s;
}

// failed() is emitted even when no step is under way, such as a new-window request between steps.
// Only a running step is finished.
void PostingBrowser::raiseFailure(const QString &reason)
{
    emit failed(reason);
    if (m_step)
        finish(false);
}

// Advancing the serial makes an outstanding script answer find no match. No callback runs, and
// failed() is not emitted.
void PostingBrowser::Abort()
{
    m_limit->stop();
    delete m_step;
    m_step = nullptr;
    ++m_serial;
    if (m_page)
        m_page->Trigger(WebPage::Action::Stop);
}
