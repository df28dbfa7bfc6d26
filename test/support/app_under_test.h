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

    void clickAt(QPoint windowPosition, int button = 1) const;
    void typeText(const QString &text) const;
    void pressKey(const QString &keysym) const;
    bool waitForExit(int timeoutMs);
    QString dataFolder() const { return m_home.filePath(QStringLiteral("data/tolvik")); }
    QByteArray output() { return m_process.readAll(); }

private:
    static QByteArray run(const QString &program, const QStringList &arguments);
    QTemporaryDir m_home;
    QProcess m_process;
    quint64 m_window = 0;
};
