#include "shell/browser/UserInputGate.h"

#include "shell/browser/EmbeddedPage.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include <utility>

// The page-side scripts are a resource of this static library: the program
// has to register it, or they would be missing.
static void registerPageScripts()
{
    Q_INIT_RESOURCE(PageScripts);
}

namespace {

// The text of one page-side script. Without it the gate cannot tell the
// user's links from the page's, and every link to the terminal or a
// plug-in would silently stop working: that is a broken build.
QString pageScript(const QString& name)
{
    static const bool registered = (registerPageScripts(), true);
    Q_UNUSED(registered)
    QFile file(QStringLiteral(":/brevant/page/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script %s is missing", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Calls the script `name` (a function expression) with `arguments`, the
// shared link functions in its scope.
QString callPageScript(const QString& name, const QString& arguments = {})
{
    static const QString links = pageScript(QStringLiteral("links.js"));
    return QStringLiteral("(function() {\n%1\nreturn (\n%2\n)(%3);\n})()")
        .arg(links, pageScript(name), arguments);
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// A left press chooses the link under the pointer, Enter the focused link.
// Space follows no link, nor do other keys and buttons.
bool choosesLink(const QEvent& event)
{
    if (event.type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}

} // namespace

QString TUserInputGate::UserFocusScript()
{
    return callPageScript(QStringLiteral("userfocus.js"));
}

TUserInputGate::TUserInputGate(QWebEngineView& view, TEmbeddedPage& page, TAccelerator accelerator,
                               QObject* parent)
    : QObject(parent), view_(view), page_(page), accelerator_(std::move(accelerator)),
      answerTimer_(new QTimer(this))
{
    QWebEngineScript focusNotes;
    focusNotes.setName(QStringLiteral("brevant-user-focus"));
    focusNotes.setInjectionPoint(QWebEngineScript::DocumentCreation);
    focusNotes.setWorldId(QWebEngineScript::ApplicationWorld);
    focusNotes.setRunsOnSubFrames(false);
    focusNotes.setSourceCode(UserFocusScript());
    page_.scripts().insert(focusNotes);

    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(AnswerLimit);
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        // The page did not answer: the input chose nothing, and goes on.
        if (landing_ != 0) {
            finishLanding(false);
            return;
        }
        page_.Policy().ChoiceGivenUp(asked_);
        asked_ = 0;
        deliverHeldInput();
    });
    view_.installEventFilter(this);
    for (QObject* child : view_.children())
        watch(child);
}

TUserInputGate::~TUserInputGate() = default;

void TUserInputGate::watch(QObject* object)
{
    if (object->isWidgetType())
        object->installEventFilter(this);
}

bool TUserInputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_) {
        if (event->type() == QEvent::ChildAdded)
            watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (!isInputEvent(event->type()))
        return false;
    if (delivering_)
        return false; // kept input, handed on now
    if (event->type() == QEvent::KeyPress && accelerator_) {
        QPointer<TUserInputGate> self(this);
        const bool handled = accelerator_(*static_cast<QKeyEvent*>(event));
        if (!self || handled)
            return true;
    }
    return takeInput(watched, event);
}

bool TUserInputGate::takeInput(QObject* target, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
        page_.Policy().UserActivation();
    // Input after a press or Enter that waits for its answer waits too, so
    // that the page gets everything in the order the user gave it.
    if (!held_.empty() || landing_ != 0 || choosesLink(*event)) {
        held_.push_back({target, std::unique_ptr<QEvent>(event->clone())});
        if (held_.size() == 1)
            deliverHeldInput();
        return true;
    }
    noteInput(*event);
    return false;
}

void TUserInputGate::noteInput(const QEvent& event)
{
    if (event.type() == QEvent::MouseButtonRelease)
        page_.Policy().UserInput(TUserInput::Release, page_.Now());
    else if (event.type() == QEvent::MouseButtonPress)
        page_.Policy().UserInput(TUserInput::Press, page_.Now());
}

int TUserInputGate::askForChoice(QObject* target, const QEvent& event)
{
    QString script = callPageScript(QStringLiteral("focusedlink.js"));
    const bool press = event.type() == QEvent::MouseButtonPress;
    if (press) {
        QPointF at = static_cast<const QMouseEvent&>(event).position();
        if (auto* widget = qobject_cast<QWidget*>(target); widget && widget != &view_)
            at = QPointF(widget->mapTo(&view_, at.toPoint()));
        const double zoom = page_.zoomFactor() > 0 ? page_.zoomFactor() : 1.0;
        at /= zoom;
        script = callPageScript(QStringLiteral("linkat.js"),
                                QString::number(at.x(), 'g', QLocale::FloatingPointShortest) +
                                    QStringLiteral(", ") +
                                    QString::number(at.y(), 'g', QLocale::FloatingPointShortest));
    }
    const int serial = page_.Policy().ChoiceAsked(page_.Now(), press ? TUserLinkChoice::TBy::Press
                                                                     : TUserLinkChoice::TBy::Enter);
    asked_ = serial;
    answerTimer_->start();
    QPointer<TUserInputGate> self(this);
    page_.runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [self, serial](const QVariant& link) {
                            if (self)
                                self->choiceAnswered(serial, link.toString());
                        });
    return serial;
}

void TUserInputGate::choiceAnswered(int serial, const QString& link)
{
    if (serial != asked_)
        return; // given up already
    answerTimer_->stop();
    asked_ = 0;
    page_.Policy().ChoiceAnswered(serial, link);
    if (!held_.empty() && held_.front().serial == serial)
        held_.front().choseLink = !link.isEmpty();
    deliverHeldInput();
}

void TUserInputGate::awaitLanding(int serial)
{
    landing_ = serial;
    answerTimer_->start();
    askLanded();
}

void TUserInputGate::askLanded()
{
    QPointer<TUserInputGate> self(this);
    const int serial = landing_;
    page_.runJavaScript(callPageScript(QStringLiteral("landed.js")),
                        QWebEngineScript::ApplicationWorld, [self, serial](const QVariant& landed) {
                            if (self)
                                self->landingAnswered(serial, landed.toBool());
                        });
}

void TUserInputGate::landingAnswered(int serial, bool landed)
{
    if (serial != landing_)
        return; // given up already
    if (landed) {
        answerTimer_->stop();
        finishLanding(true);
        return;
    }
    // Not there yet, or never (it went to a frame): asked again until the
    // answer limit.
    QTimer::singleShot(LandingPoll, this, [this, serial] {
        if (serial == landing_)
            askLanded();
    });
}

void TUserInputGate::finishLanding(bool landed)
{
    const int serial = std::exchange(landing_, 0);
    page_.Policy().PressLanded(serial, landed);
    deliverHeldInput();
}

void TUserInputGate::deliverHeldInput()
{
    QPointer<TUserInputGate> self(this);
    while (self && asked_ == 0 && landing_ == 0 && !held_.empty()) {
        THeldInput& front = held_.front();
        if (front.target && !front.asked && choosesLink(*front.event)) {
            front.asked = true;
            front.serial = askForChoice(front.target, *front.event);
            return;
        }
        THeldInput input = std::move(front);
        held_.pop_front();
        if (!input.target)
            continue;
        if (!choosesLink(*input.event))
            noteInput(*input.event);
        delivering_ = true;
        QCoreApplication::sendEvent(input.target, input.event.get());
        if (!self)
            return;
        delivering_ = false;
        // The link a press chose counts once the press is known to have
        // reached the top-level document; what follows it waits till then.
        if (input.choseLink && input.event->type() == QEvent::MouseButtonPress) {
            awaitLanding(input.serial);
            return;
        }
    }
}
