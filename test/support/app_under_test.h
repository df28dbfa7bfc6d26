#pragma once
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real tolvik executable on the test's X display, with its own data and configuration folders.
// Input goes through xdotool, so the app sees real X events.
class AppUnderTest {
public:
    explicit AppUnderTest(const QString &configText = {});
    ~AppUnderTest();

    bool start(const QStringList &arguments = {});
    // The X window id of the app's main window, once it is mapped; 0 if none appears in time.
    quint64 waitForWindow(int timeoutMs = 20000);
    QRect windowGeometry() const;
    QImage screenshot() const;
    // Saves a screenshot as TOLVIK_BUILD_DIR/screenshots/<name>.png and returns it.
    QImage saveScreenshot(const QString &name) const;

    // Part of a screenshot, in window coordinates (cheap enough to poll).
    QImage grab(const QRect &area) const;
    QRgb pixelAt(QPoint windowPosition) const;
    bool isColour(QPoint windowPosition, QRgb colour) const;
    // Waits until the window shows `colour` at `at`; on a timeout saves what it showed as `failureShot`.
    bool waitForColour(QPoint at, QRgb colour, const QString &failureShot, int timeoutMs = 10000) const;
    // Waits until some pixel of `area` is within `tolerance` of `colour`.
    bool waitForColourIn(const QRect &area, QRgb colour, const QString &failureShot, int timeoutMs = 10000,
                         int tolerance = 24) const;
    // The pixels of `area` (window coordinates) within `tolerance` of `colour` in every channel, top to bottom.
    QList<QPoint> findColour(const QRect &area, QRgb colour, int tolerance = 24) const;

    void clickAt(QPoint windowPosition, int button = 1) const;
    // Presses the left button at a place and keeps it held until mouseUp().
    void mouseDown(QPoint windowPosition) const;
    void mouseUp() const;
    void typeText(const QString &text) const;
    void pressKey(const QString &keysym) const;
    bool waitForExit(int timeoutMs);
    // Ends the app as the session would (SIGTERM), or at once with kill (SIGKILL); waits until it is gone.
    void stop(bool kill = false);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QString dataFolder() const { return m_home.filePath(QStringLiteral("data/tolvik")); }
    // The user's Downloads folder as the app sees it.
    QString downloadsFolder() const { return m_home.filePath(QStringLiteral("home/Downloads")); }
    // What the app asked the desktop to open (files and web addresses), oldest first.
    QStringList openedByDesktop() const;
    QByteArray output() { return m_process.readAll(); }

private:
    static QByteArray run(const QString &program, const QStringList &arguments);
    QTemporaryDir m_home;
    QProcess m_process;
    quint64 m_window = 0;
};
