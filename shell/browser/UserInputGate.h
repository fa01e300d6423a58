#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QKeyEvent;
class QTimer;
class QWebEngineView;
class TEmbeddedPage;

// The user's input on its way from the view to the page. The widgets inside
// the view receive the user's input before the page does, and a page's
// script cannot make such events: this is where the page's policy learns
// what the user did. A left press or Enter asks the page's document, in the
// program's own script world, which link it chooses (the link under the
// pointer, or the link the user's own input focused); while the page
// answers (a few milliseconds), that input and all input after it is held
// back, so that the page gets everything in the order the user gave it. A
// page that does not answer within AnswerLimit has chosen nothing.
//
// A press that chose a link counts only when it lands in the top-level
// document: a press on a frame belongs to the frame's document. Once the
// press has been handed on, the gate asks the page whether it arrived there
// (the engine may deliver it after the question, so the question is asked
// again until it has, within AnswerLimit), and holds the input after the
// press (the release, and with it the click) until the answer is in.
class TUserInputGate : public QObject
{
public:
    // Asked for each key press before the page sees it; returning true
    // keeps the key from the page.
    using TAccelerator = std::function<bool(const QKeyEvent& key)>;

    TUserInputGate(QWebEngineView& view, TEmbeddedPage& page, TAccelerator accelerator,
                   QObject* parent);
    ~TUserInputGate() override;

    // How long input waits for the page to say which link it chooses, or
    // whether the press landed in its top-level document.
    static constexpr int AnswerLimit = 1000;
    // How soon the gate asks again whether the press has landed.
    static constexpr int LandingPoll = 5;

    // The page-side script that notes the user's focus, installed in every
    // document the page makes.
    static QString UserFocusScript();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    // Returns whether the gate keeps the event back for now.
    bool takeInput(QObject* target, QEvent* event);
    // Asks the page which link a press or Enter chooses; the input waits.
    // Returns the choice's serial.
    int askForChoice(QObject* target, const QEvent& event);
    void choiceAnswered(int serial, const QString& link);
    // Asks the page whether the press of choice `serial`, just handed on,
    // has reached its top-level document; the input after it waits.
    void awaitLanding(int serial);
    void askLanded();
    void landingAnswered(int serial, bool landed);
    void finishLanding(bool landed);
    // What input other than a press or Enter tells the policy as it reaches
    // the page.
    void noteInput(const QEvent& event);
    // Hands the kept input to the page, in order, up to the next press or
    // Enter that has to wait for its answer.
    void deliverHeldInput();

    QWebEngineView& view_;
    TEmbeddedPage& page_;
    TAccelerator accelerator_;
    struct THeldInput
    {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
        bool asked = false;     // its choice has been asked for
        int serial = 0;         // the serial of that choice
        bool choseLink = false; // and the page answered with a link
    };
    std::deque<THeldInput> held_;
    int asked_ = 0; // the serial of the choice awaiting its answer, else 0
    // The serial of the choice whose press's landing is awaited, else 0.
    int landing_ = 0;
    QTimer* answerTimer_;
    bool delivering_ = false;
};
