/*
 * Data-driven checks of the main window's pure layout and text rules: tab widths as tabs are
 * added, removed or the bar resizes, the smallest window size, cascade placement, ampersand
 * doubling, parsing of telnet addresses, the start-window plan, caption retitling and a sequence
 * of exit steps. Each *_data slot builds rows whose columns its paired slot fetches by name. The
 * paired slot calls one free function and compares the result with the expected value, so a new
 * case needs only a new row. No widget is ever created.
 */
#include "shell/data/MainWindowRules.h"

#include <QtTest>

#include <stdexcept>

class TestMainWindowRules : public QObject
{
    Q_OBJECT

private slots:
    // Columns: rule picks the function ('A' add, 'B' remove, any other resize), width is the
    // current tab width, count the number of tabs and bar the bar's width in pixels. Every row
    // with tabs and a bar works from the share bar div count less 11, for example 555 div 5 - 11 =
    // 100, which exactly fits. MinTabWidth is the floor. Per these rows, a tab that grows stops at
    // 100.
    void tabWidths_data()
    {
        QTest::addColumn<char>("rule");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("expected");
        // Five tabs of 100 on 569 px, a sixth added: 569 div 6 - 11.
        QTest::newRow("A sixth tab") << 'A' << 100 << 6 << 569 << 83;
        QTest::newRow("A still fits") << 'A' << 100 << 5 << 569 << 100;
        QTest::newRow("A exactly fits") << 'A' << 100 << 5 << 555 << 100;
        // 569 div 500 is 1, and 1 - 11 is negative, so the floor MinTabWidth wins.
        QTest::newRow("A many tabs hold the minimum") << 'A' << 20 << 500 << 569 << MinTabWidth;
        // With a bar of zero width, every share is below the floor.
        QTest::newRow("A zero-width bar") << 'A' << 100 << 1 << 0 << MinTabWidth;
        // Closing down to two: 569 div 2 - 11, capped at 100.
        QTest::newRow("B two left") << 'B' << 83 << 2 << 569 << 100;
        QTest::newRow("B six left") << 'B' << 50 << 6 << 569 << 83;
        // With no tabs left there is no share to divide, so the width is kept.
        QTest::newRow("B none left keeps") << 'B' << 83 << 0 << 569 << 83;
        QTest::newRow("B many hold the minimum") << 'B' << 83 << 1000 << 569 << MinTabWidth;
        // A resize shrinks a wider tab to the share: 569 div 6 - 11 = 83.
        QTest::newRow("C shrink") << 'C' << 100 << 6 << 569 << 83;
        // 900 div 2 - 11 = 439, but a growing tab stops at 100.
        QTest::newRow("C grow capped") << 'C' << 40 << 2 << 900 << 100;
        QTest::newRow("C grow to share") << 'C' << 40 << 6 << 569 << 83;
        // With no tabs, even a 10 px bar leaves the width alone.
        QTest::newRow("C no tabs keeps") << 'C' << 100 << 0 << 10 << 100;
        // 569 div 3 - 11 = 178. A width near the int limit comes down to the share and must not
        // wrap in any arithmetic done on it.
        QTest::newRow("C huge width no overflow") << 'C' << 2000000000 << 3 << 569 << 178;
    }

    // The default branch serves 'C' and any other rule letter.
    void tabWidths()
    {
        QFETCH(char, rule);
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, bar);
        QFETCH(int, expected);
        int result = 0;
        switch (rule) {
        case 'A':
            result = TabWidthAfterAdd(width, count, bar);
            break;
        case 'B':
            result = TabWidthAfterRemove(width, count, bar);
            break;
        default:
            result = TabWidthOnResize(width, count, bar);
            break;
        }
        QCOMPARE(result, expected);
    }

    // Per these rows, a width below 630 is raised to 640 and a height below 480 to 480. 630 stays
    // as it is, while 629 jumps to 640. Each axis is handled on its own.
    void sizeRule_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("635 stays") << QSize(635, 600) << QSize(635, 600);
        QTest::newRow("630 stays") << QSize(630, 600) << QSize(630, 600);
        QTest::newRow("629 becomes 640") << QSize(629, 600) << QSize(640, 600);
        QTest::newRow("479 becomes 480") << QSize(800, 479) << QSize(800, 480);
        QTest::newRow("both") << QSize(100, 100) << QSize(640, 480);
    }

    void sizeRule()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QCOMPARE(ConstrainMainWindowSize(size), expected);
    }

    // Cascade places: area, window count, step; the expected size and the
    // offset of each window from the area's corner, back to front.
    void cascadeRects_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("offsets");
        const QRect area(0, 0, 780, 480);
        // A single window takes the whole area with no offset.
        QTest::newRow("one fills the area") << area << 1 << 25 << QSize(780, 480) << QList<int>{0};
        // Two steps of 25 are taken off each axis: 780 - 50 = 730 and 480 - 50 = 430.
        QTest::newRow("three") << area << 3 << 25 << QSize(730, 430) << QList<int>{0, 25, 50};
        // Offsets are measured from the area's top-left corner, here (10, 20), not from the
        // origin.
        QTest::newRow("area not at the origin")
            << QRect(10, 20, 300, 300) << 2 << 30 << QSize(270, 270) << QList<int>{0, 30};
        // Seven steps of 25 would leave 305 of 480 in height: two-thirds
        // (320) is kept, and the cascade starts again after the places
        // that fit (160 / 25 = 6 steps, 7 places).
        QTest::newRow("many windows keep two-thirds")
            << area << 8 << 25 << QSize(605, 320) << QList<int>{0, 25, 50, 75, 100, 125, 150, 0};
        // Two-thirds of 100 is 66.67, rounded up to 67. The remaining 33 fits only one step of 30,
        // so the places repeat 0, 30, 0, 30, 0.
        QTest::newRow("two-thirds rounded up")
            << QRect(0, 0, 100, 100) << 5 << 30 << QSize(67, 67) << QList<int>{0, 30, 0, 30, 0};
        // A step of 0 acts as 1, so three windows take 90 - 2 = 88 each way.
        QTest::newRow("no step still steps by one")
            << QRect(0, 0, 90, 90) << 3 << 0 << QSize(88, 88) << QList<int>{0, 1, 2};
        // An empty area gives empty rects, all at its corner.
        QTest::newRow("an empty area")
            << QRect(0, 0, 0, 0) << 2 << 20 << QSize(0, 0) << QList<int>{0, 0};
        // 100000 steps of 100000 would overflow an int. The size falls to two-thirds (520 x 320),
        // no step fits in what is left, and every window starts at the corner.
        QTest::newRow("a huge count does not overflow")
            << area << 100000 << 100000 << QSize(520, 320) << QList<int>{0, 0, 0};
        // No windows give no rects. The size column goes unchecked because offsets is empty.
        QTest::newRow("none") << area << 0 << 25 << QSize() << QList<int>{};
    }

    void cascadeRects()
    {
        QFETCH(QRect, area);
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(QSize, size);
        QFETCH(QList<int>, offsets);
        const QList<QRect> rects = CascadeRects(area, count, step);
        QCOMPARE(rects.size(), count);
        // Only the first offsets.size() rects are checked for place and size, which is three of
        // the huge row's 100000.
        for (int i = 0; i < offsets.size(); ++i) {
            QCOMPARE(rects[i].size(), size);
            QCOMPARE(rects[i].topLeft(), area.topLeft() + QPoint(offsets[i], offsets[i]));
        }
        // Every rect must lie inside the area, except when the area is empty.
        for (const QRect& r : rects)
            QVERIFY(area.isEmpty() || area.contains(r));
    }

    // Every '&' is doubled, including runs and ones at either end. Text without any '&', non-Latin
    // or empty, comes back unchanged.
    void doubleAmpersands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "ไทย"
                              << "ไทย";
        QTest::newRow("one") << "Tom & Jerry"
                             << "Tom && Jerry";
        QTest::newRow("two in a row") << "a&&b"
                                      << "a&&&&b";
        QTest::newRow("ends") << "&x&"
                              << "&&x&&";
        QTest::newRow("empty") << ""
                               << "";
    }

    void doubleAmpersands()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DoubleAmpersands(text), expected);
    }

    // A leading "telnet:" is dropped and the rest splits at its first colon into host and port. A
    // numeric port must lie in 1-65535, and the error names that range. A non-numeric port, such
    // as a service name, passes.
    void telnetAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("host and port") << "telnet:myhost:2323" << true << "myhost"
                                       << "2323";
        QTest::newRow("host only") << "telnet:myhost" << true << "myhost"
                                   << "";
        QTest::newRow("empty port") << "telnet:myhost:" << true << "myhost"
                                    << "";
        QTest::newRow("service name") << "telnet:bbs.example:telnet" << true << "bbs.example"
                                      << "telnet";
        QTest::newRow("lowest port") << "telnet:h:1" << true << "h"
                                     << "1";
        QTest::newRow("highest port") << "telnet:h:65535" << true << "h"
                                      << "65535";
        QTest::newRow("port zero") << "telnet:h:0" << false << "h"
                                   << "0";
        QTest::newRow("port too big") << "telnet:h:65536" << false << "h"
                                      << "65536";
        // A number far beyond int range must fail, not wrap into the valid range.
        QTest::newRow("port far too big") << "telnet:h:99999999999999999999" << false << "h"
                                          << "99999999999999999999";
        // The prefix match is case-sensitive, so an uppercase prefix is split as host and port
        // like any other text.
        QTest::newRow("scheme is case-sensitive") << "TELNET:myhost" << true << "TELNET"
                                                  << "myhost";
        QTest::newRow("second colon stays in port") << "telnet:h:23:x" << true << "h"
                                                    << "23:x";
    }

    void telnetAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QFETCH(QString, host);
        QFETCH(QString, port);
        const TTelnetAddress parsed = ParseTelnetAddress(address);
        QCOMPARE(parsed.ok, ok);
        QCOMPARE(parsed.host, host);
        QCOMPARE(parsed.port, port);
        // The error text is checked only on rows that are expected to fail.
        if (!ok)
            QVERIFY(parsed.error.contains(QLatin1String("1-65535")));
    }

    // mode is the stored start mode and first marks a first start. The plan gives the mode that
    // takes effect, whether a window opens, whether it shows the engine's own home page and
    // otherwise which URL. Mode 2 opens the fourth argument and mode 3 the third. Mode 0 and
    // unknown numbers open nothing but are kept as they are. A first start turns any mode into 2
    // and opens the fifth argument.
    void startPlan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("first");
        QTest::addColumn<int>("effective");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("engineHome");
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << 0 << false << 0 << false << false << "";
        QTest::newRow("unknown number") << 7 << false << 7 << false << false << "";
        QTest::newRow("engine home") << 1 << false << 1 << true << true << "";
        QTest::newRow("maker home") << 2 << false << 2 << true << false << "home";
        QTest::newRow("start URL") << 3 << false << 3 << true << false << "mine";
        QTest::newRow("first start over 3") << 3 << true << 2 << true << false << "start";
        QTest::newRow("first start over 0") << 0 << true << 2 << true << false << "start";
    }

    void startPlan()
    {
        QFETCH(int, mode);
        QFETCH(bool, first);
        QFETCH(int, effective);
        QFETCH(bool, open);
        QFETCH(bool, engineHome);
        QFETCH(QString, url);
        const TStartPlan plan = PlanStartWindow(mode, first, QStringLiteral("mine"),
                                                QStringLiteral("home"), QStringLiteral("start"));
        QCOMPARE(plan.startMode, effective);
        QCOMPARE(plan.openWindow, open);
        QCOMPARE(plan.engineHome, engineHome);
        QCOMPARE(plan.url, url);
    }

    // A caption equal to the engine's own name becomes the application title. A caption ending in
    // " - " plus that name keeps its prefix and gets the application title in place of the name.
    // Any other caption, such as a dialog's, is left alone.
    void retitle()
    {
        const QString app = QStringLiteral("Brevant++ 1.00 Release");
        QCOMPARE(RetitleEngineCaption(QStringLiteral("Microsoft Internet Explorer"), app), app);
        QCOMPARE(RetitleEngineCaption(QStringLiteral("Script - Microsoft Internet Explorer"), app),
                 QStringLiteral("Script - ") + app);
        QCOMPARE(RetitleEngineCaption(QStringLiteral("Save As"), app), QStringLiteral("Save As"));
    }

    // A step that throws must not stop the later steps. A std::exception is recorded with its
    // what() text and anything else as "unknown error", both as "name: text". ran() lists every
    // step in order, failed or not.
    void exitSequenceRunsEveryStep()
    {
        TExitSequence exit;
        QStringList done;
        exit.add(QStringLiteral("one"), [&] { done << "one"; });
        exit.add(QStringLiteral("two"), [] { throw std::runtime_error("disk full"); });
        exit.add(QStringLiteral("three"), [] { throw 42; });
        exit.add(QStringLiteral("four"), [&] { done << "four"; });
        exit.run();
        QCOMPARE(done, QStringList({"one", "four"}));
        QCOMPARE(exit.ran(), QStringList({"one", "two", "three", "four"}));
        QCOMPARE(exit.failed(), QStringList({"two: disk full", "three: unknown error"}));
    }
};

// The application-less main is enough here because the rules take and return plain values.
QTEST_APPLESS_MAIN(TestMainWindowRules)
#include "test_MainWindowRules.moc"
