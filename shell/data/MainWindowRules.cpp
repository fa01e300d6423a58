/*
 * Computes the main window's layout and text rules from plain values, without touching widgets:
 * tab widths, window size limits, cascade positions, caption text, telnet addresses and the
 * start-up page. Each free function returns a new value and keeps no state. TExitSequence alone
 * holds state: its steps in the order they were added, and the names of those that ran and of
 * those that threw.
 */
#include "shell/data/MainWindowRules.h"

#include <QFileInfo>

#include <exception>

namespace {

// Each tab's share of the bar less 11, floored at MinTabWidth: 4 tabs on a 400 bar give 400/4 - 11
// = 89. Callers pass a count above 0, so the division is never by zero.
int share(int count, int barWidth)
{
    return qMax(MinTabWidth, barWidth / count - 11);
}

// True when count tabs each of width plus 11 exceed the bar, for example 4 tabs of 100 need 444 >
// 400. The math is 64-bit so large counts or widths cannot overflow int.
bool tabsOverflow(int width, int count, int barWidth)
{
    return qint64(barWidth) < qint64(count) * (qint64(width) + 11);
}

} // namespace

int TabWidthAfterAdd(int width, int count, int barWidth)
{
    if (count > 0 && tabsOverflow(width, count, barWidth))
        return share(count, barWidth);
    return width;
}

int TabWidthAfterRemove(int width, int count, int barWidth)
{
    // Unlike adding, removal always recomputes the share, so the remaining tabs widen again: 3
    // tabs on a 400 bar give 122, capped to 100.
    if (count >= 1)
        return qMin(100, share(count, barWidth));
    return width;
}

int TabWidthOnResize(int width, int count, int barWidth)
{
    if (count > 0 && tabsOverflow(width, count, barWidth))
        return share(count, barWidth);
    // The tabs fit, so they widen back to the share, capped at 100.
    if (count > 0)
        return qMin(100, share(count, barWidth));
    return width;
}

QSize ConstrainMainWindowSize(QSize size)
{
    if (size.width() < 630)
        size.setWidth(640);
    if (size.height() < 480)
        size.setHeight(480);
    return size;
}

QList<QRect> CascadeRects(const QRect& area, int count, int step)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    // A step of 0 or less becomes 1, which also keeps the divisions below from dividing by zero.
    step = qMax(1, step);
    // The front window's total offset from the back one; 64-bit because count times step can
    // exceed int.
    const qint64 behind = qint64(count - 1) * step;
    // Two-thirds, rounded up, of a length: the least a window keeps.
    const auto atLeast = [](int length) { return int((2 * qint64(length) + 2) / 3); };
    // Each side shrinks by the total offset but not below two-thirds of the area's side, and a
    // negative size counts as 0. For a 300x200 area with 4 windows and step 20: behind is 60,
    // width max(200, 240) = 240, height max(134, 140) = 140.
    const auto side = [&](int length) {
        length = qMax(0, length);
        return int(qMax(qint64(atLeast(length)), length - behind));
    };
    const int width = side(area.width());
    const int height = side(area.height());
    // Counts the distinct offsets that fit before a window would leave the area on either axis.
    // 240x140 in 300x200 with step 20 gives 1 + min(3, 3) = 4, offsets 0 to 60. With 10 windows
    // the sides become 200x134, giving 1 + min(5, 3) = 4, so windows 5 to 8 start again at the
    // corner.
    const int places =
        1 + qMin(qMax(0, area.width() - width) / step, qMax(0, area.height() - height) / step);
    rects.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int offset = (i % places) * step;
        rects.append(QRect(area.left() + offset, area.top() + offset, width, height));
    }
    return rects;
}

QString DoubleAmpersands(const QString& text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}

TTelnetAddress ParseTelnetAddress(const QString& address)
{
    TTelnetAddress result;
    QString rest = address;
    // The first "telnet:" anywhere in the text is removed (7 characters). What is left splits at
    // its first colon: "telnet:host:23" gives host "host" and port "23", and with no colon the
    // port stays empty.
    const qsizetype scheme = rest.indexOf(QStringLiteral("telnet:"));
    if (scheme >= 0)
        rest.remove(scheme, 7);
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0) {
        result.host = rest.left(colon);
        result.port = rest.mid(colon + 1);
    } else {
        result.host = rest;
    }
    // A numeric port must be a real one; a service name ("telnet") is
    // looked up by the connection.
    bool numeric = !result.port.isEmpty();
    for (QChar c : result.port)
        numeric = numeric && c.isDigit();
    if (numeric) {
        bool ok = false;
        const qlonglong port = result.port.toLongLong(&ok);
        if (!ok || port < 1 || port > 65535) {
            result.error = QStringLiteral("Telnet port out of range (1-65535): ") + result.port;
            return result;
        }
    }
    result.ok = true;
    return result;
}

TStartPlan PlanStartWindow(int startMode, bool firstStart, const QString& startURL,
                           const QString& makerHome, const QString& makerStart)
{
    TStartPlan plan;
    // A first start always uses mode 2 with the maker's start page. Later starts use the saved
    // mode, and mode 0 or any unknown value leaves openWindow false.
    plan.startMode = firstStart ? 2 : startMode;
    switch (plan.startMode) {
    case 1:
        plan.openWindow = true;
        plan.engineHome = true;
        break;
    case 2:
        plan.openWindow = true;
        plan.url = firstStart ? makerStart : makerHome;
        break;
    case 3:
        plan.openWindow = true;
        plan.url = startURL;
        break;
    default:
        break;
    }
    return plan;
}

QString RetitleEngineCaption(const QString& caption, const QString& appTitle)
{
    QString result = caption;
    // Only the first occurrence of each phrase changes. The 10-character prefix goes first, so
    // where it led the 17-character phrase, the two together are replaced by appTitle.
    const qsizetype ms = result.indexOf(QStringLiteral("Microsoft "));
    if (ms >= 0)
        result.remove(ms, 10);
    const qsizetype ie = result.indexOf(QStringLiteral("Internet Explorer"));
    if (ie >= 0)
        result.replace(ie, 17, appTitle);
    return result;
}

void TExitSequence::add(const QString& name, std::function<void()> run)
{
    steps_.append({name, std::move(run)});
}

void TExitSequence::run()
{
    // Steps run in the order they were added. Each name enters ran_ before its step runs, so a
    // step that throws appears in both ran() and failed(). Neither list is cleared, so a second
    // run appends to both.
    for (const Step& step : steps_) {
        ran_.append(step.name);
        try {
            step.run();
        } catch (const std::exception& e) {
            failed_.append(step.name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        } catch (...) {
            failed_.append(step.name + QStringLiteral(": unknown error"));
        }
    }
}

QString DamagedFileNotice(const QString& file, const QString& backup)
{
    // The notice shows file names only, not their folders. An empty backup selects the text saying
    // no copy was made and the file is left alone.
    const QString name = QFileInfo(file).fileName();
    if (backup.isEmpty())
        return QStringLiteral("แฟ้ม %1 อ่านได้ไม่ครบและทำสำเนาไม่ได้ จะไม่บันทึกทับแฟ้มนี้").arg(name);
    return QStringLiteral("แฟ้ม %1 อ่านได้ไม่ครบ เก็บสำเนาไว้ที่ %2")
        .arg(name, QFileInfo(backup).fileName());
}
