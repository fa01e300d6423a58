#pragma once

#include "shell/browser/EmbeddedWB.h"

#include <QApplication>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

// Runs a script in the page and returns its result, waiting at most
// `timeoutMs` for it.
inline QVariant RunPageScript(QWebEnginePage* page, const QString& source, int timeoutMs)
{
    QVariant result;
    bool finished = false;
    page->runJavaScript(source, [&](const QVariant& v) {
        result = v;
        finished = true;
    });
    if (!QTest::qWaitFor([&] { return finished; }, timeoutMs))
        qWarning("script did not finish");
    return result;
}

// Waits until the page has drawn a frame since the call (two animation
// frames): a click that comes before the renderer has drawn the page may
// find nothing to land on, as it would for a user.
inline bool WaitUntilPageDrawn(QWebEnginePage* page, int timeoutMs)
{
    RunPageScript(page,
                  QStringLiteral("window.__drawn = false; requestAnimationFrame(function() {"
                                 " requestAnimationFrame(function() { window.__drawn = true; });"
                                 " }); 0"),
                  timeoutMs);
    return QTest::qWaitFor(
        [&] {
            return RunPageScript(page, QStringLiteral("window.__drawn === true"), timeoutMs)
                .toBool();
        },
        timeoutMs);
}

// The user's click on element `id` of the control's page: real mouse input
// to the widget inside the view that takes it. Returns whether the element
// was found.
inline bool ClickOnElement(TEmbeddedWB& control, const QString& id, int timeoutMs)
{
    const QVariantList centre =
        RunPageScript(control.Page(),
                      QStringLiteral("(function(){var b=document.getElementById('%1')"
                                     ".getBoundingClientRect();return [b.left+b.width/2,"
                                     "b.top+b.height/2];})()")
                          .arg(id),
                      timeoutMs)
            .toList();
    if (centre.size() != 2)
        return false;
    const double zoom = control.Page()->zoomFactor();
    QWidget* input = control.View()->focusProxy() ? control.View()->focusProxy() : control.View();
    QTest::mouseClick(input, Qt::LeftButton, {},
                      QPoint(int(centre[0].toDouble() * zoom), int(centre[1].toDouble() * zoom)));
    return true;
}

// The main of a test that starts the web engine: the engine's schemes and
// process settings must be in place before the application object exists.
#define BREVANT_ENGINE_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        PrepareWebEngine();                                                                        \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
