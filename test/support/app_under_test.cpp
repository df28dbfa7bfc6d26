/*
 * Starts the built app as a separate process in a throwaway home folder and operates it from
 * outside, as a user would. xdotool finds the window and sends mouse and keyboard input, while
 * colours are read from grabs of the screen. The order is constructor, start, waitForWindow and
 * then the rest, because input and grabs depend on the window id that waitForWindow stores.
 * Positions passed in and returned are relative to the window.
 */
#include "app_under_test.h"

#include "test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTest>

// Prepares folders, opener and environment but launches nothing. With an empty configText no
// config file is written, though TOLVIK_CONFIG still names the path where one would be.
AppUnderTest::AppUnderTest(const QString &configText)
{
    QDir(m_home.path()).mkpath(QStringLiteral("config/tolvik"));
    QDir(m_home.path()).mkpath(QStringLiteral("data"));
    QDir(m_home.path()).mkpath(QStringLiteral("home/Downloads"));
    QDir(m_home.path()).mkpath(QStringLiteral("bin"));
    // The desktop's opener, as the app finds it on the program path: it only notes what it was given.
    QFile opener(m_home.filePath(QStringLiteral("bin/xdg-open")));
    if (opener.open(QIODevice::WriteOnly)) {
        // Appends the first argument as one line for each call, the form openedByDesktop splits
        // again.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + m_home.filePath(QStringLiteral("opened.txt")).toUtf8() + "\"\n");
        opener.close();
        // Without the execute permission the search along the program path would pass over the
        // script.
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
    // Put in front, so the script is found before the system's own xdg-open.
    env.insert(QStringLiteral("PATH"), m_home.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    // A platform plugin chosen for the test process must not be passed on, as the app needs a real
    // window that xdotool can find.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString config = m_home.filePath(QStringLiteral("config/tolvik/tolvik.conf"));
    if (!configText.isEmpty()) {
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(configText.toUtf8());
    }
    env.insert(QStringLiteral("TOLVIK_CONFIG"), config);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

// Asks politely first, allows five seconds and then kills. The last wait lets a killed process be
// collected before the QProcess goes away; after a normal exit it returns at once.
AppUnderTest::~AppUnderTest()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

// Ends the app but keeps the home folder, so a later start sees the data left by the earlier run.
// With kill set the app gets no chance to save or clean up.
void AppUnderTest::stop(bool kill)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (kill)
        m_process.kill();
    else
        m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
    // The id belongs to a window that is gone; waitForWindow has to be called again after the next
    // start.
    m_window = 0;
}

// True means that the process was launched, not that its window is there yet.
bool AppUnderTest::start(const QStringList &arguments)
{
    m_process.start(QStringLiteral(TOLVIK_EXE), arguments);
    return m_process.waitForStarted(10000);
}

// Blocks for up to ten seconds and returns the standard output alone. A program that cannot be
// started gives an empty result, the same as one that prints nothing.
QByteArray AppUnderTest::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// Polls until the app shows a window and returns its id, or 0 when time runs out or the app exits
// first, so a crash at startup does not use up the whole timeout.
quint64 AppUnderTest::waitForWindow(int timeoutMs)
{
    const QString pid = QString::number(m_process.processId());
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        const QList<QByteArray> ids =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), pid}).split('\n');
        for (const QByteArray &id : ids) {
            // The output has one id per line, so splitting leaves an empty last piece: "123\n"
            // gives "123" and "". The first real id is taken.
            if (!id.trimmed().isEmpty()) {
                m_window = id.trimmed().toULongLong();
                return m_window;
            }
        }
        QTest::qWait(100);
    }
    return 0;
}

QRect AppUnderTest::windowGeometry() const
{
    const QString info = QString::fromUtf8(run(QStringLiteral("xdotool"),
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(m_window)}));
    // Picks a number from lines such as WIDTH=400. Without a match the captured text is empty and
    // the value becomes 0.
    auto value = [&info](const char *name) {
        const auto match = QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name))).match(info);
        return match.captured(1).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

QImage AppUnderTest::screenshot() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = windowGeometry();
    // Window 0 means the whole screen, so the grab shows what is really visible, including
    // anything lying over the app.
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QImage AppUnderTest::saveScreenshot(const QString &name) const
{
    const QImage image = screenshot();
    QDir().mkpath(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots"));
    image.save(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots/%1.png").arg(name));
    return image;
}

// Moves the area from window to screen coordinates: with the window at (100, 50), an area starting
// at (10, 20) is grabbed from (110, 70). The position is asked for anew each time, so a moved
// window is followed.
QImage AppUnderTest::grab(const QRect &area) const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QPoint global = windowGeometry().topLeft() + area.topLeft();
    return screen->grabWindow(0, global.x(), global.y(), area.width(), area.height()).toImage();
}

QRgb AppUnderTest::pixelAt(QPoint windowPosition) const
{
    const QImage pixel = grab(QRect(windowPosition, QSize(1, 1)));
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

bool AppUnderTest::isColour(QPoint windowPosition, QRgb colour) const
{
    // The mask drops the alpha byte, so 0xFF102030 and 0x00102030 count as the same colour.
    return (pixelAt(windowPosition) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

bool AppUnderTest::waitForColour(QPoint at, QRgb colour, const QString &failureShot, int timeoutMs) const
{
    if (QTest::qWaitFor([&] { return isColour(at, colour); }, timeoutMs))
        return true;
    // Saved only on failure, to show what was on the screen instead.
    saveScreenshot(failureShot);
    return false;
}

bool AppUnderTest::waitForColourIn(const QRect &area, QRgb colour, const QString &failureShot, int timeoutMs,
                                   int tolerance) const
{
    // One matching pixel anywhere in the area is enough.
    if (QTest::qWaitFor([&] { return !findColour(area, colour, tolerance).isEmpty(); }, timeoutMs))
        return true;
    saveScreenshot(failureShot);
    return false;
}

// Lists matching pixels row by row from the top. The tolerance applies to each channel separately:
// with 2, a red of 100 accepts 98 to 102. Without a screen the image is empty and so is the list.
QList<QPoint> AppUnderTest::findColour(const QRect &area, QRgb colour, int tolerance) const
{
    // The fixed 32-bit format is what allows a scan line to be read as QRgb below.
    const QImage image = grab(area).convertToFormat(QImage::Format_RGB32);
    QList<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Shifted back by the area's corner, so a point can be handed straight to clickAt.
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance
                && std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                found.append(area.topLeft() + QPoint(x, y));
        }
    }
    return found;
}

QStringList AppUnderTest::openedByDesktop() const
{
    QFile file(m_home.filePath(QStringLiteral("opened.txt")));
    // The script creates the file on its first call, so a missing file means that nothing has been
    // opened.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void AppUnderTest::clickAt(QPoint windowPosition, int button) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(m_window),
                                    QString::number(windowPosition.x()), QString::number(windowPosition.y()),
                                    QStringLiteral("click"), QString::number(button)});
}

// Leaves the button held until mouseUp is called.
void AppUnderTest::mouseDown(QPoint windowPosition) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(m_window),
                                    QString::number(windowPosition.x()), QString::number(windowPosition.y()),
                                    QStringLiteral("mousedown"), QStringLiteral("1")});
}

void AppUnderTest::mouseUp() const
{
    // Releases wherever the pointer is now, since no position is given.
    run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void AppUnderTest::typeText(const QString &text) const
{
    // The delay is in milliseconds per key, so 50 characters take about a second; run waits ten
    // seconds at most.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(m_window),
                                    QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void AppUnderTest::pressKey(const QString &keysym) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(m_window), keysym});
}

bool AppUnderTest::waitForExit(int timeoutMs)
{
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}
