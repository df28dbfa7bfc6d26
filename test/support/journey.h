#pragma once
#include "app_under_test.h"
#include "stand_in.h"

#include <QJsonArray>
#include <QPoint>
#include <QRect>

// One run of the real app against its own stand-in, up to the home screen and beyond.
class Journey {
public:
    // With `offersUpdates` the app also asks the stand-in's update server for an offer; without
    // `speechAccount` no speech-service token is configured and answers are read with the built-in voice.
    explicit Journey(bool offersUpdates = false, bool speechAccount = true);

    // Starts the app and waits through the splash until the home screen shows its loaded library.
    bool reachHome();
    // Waits for the library of the current language to load again (after a language change).
    bool waitForLibrary(const QString &libraryPath, int times = 1);
    QRect window() const { return m_window; }
    // Waits until a dialog dims the home screen.
    bool waitForDimmedHome() const;
    bool isArabic() const { return m_arabic; }
    void setArabic(bool arabic) { m_arabic = arabic; }
    // A chat opened from a library category has the side menu beside its chat column.
    void setSideMenu(bool shown) { m_sideMenu = shown; }

    // Home screen places, in window coordinates.
    QPoint footBarSpot() const;
    QPoint smartCard() const;
    QPoint privateCard() const;
    QPoint categoryButton() const;
    // Waits for the smart-assistant card's category button: the library's categories are published.
    bool waitForCategories(const QString &failureShot) const;
    QPoint languageSwitcher() const;
    // The gear of the foot bar, beside the About button.
    QPoint settingsButton() const;
    // Chat screen places.
    QPoint backArrow() const;
    QPoint stopMark() const;
    QPoint messageField() const;
    QRect messageArea() const;
    bool showsStopMark() const;
    QPoint regenerateButton() const;
    bool showsRegenerate() const;
    // The copy button of the lowest answer on screen, found by the answer's orange read-aloud mark;
    // a null point when no answer shows one.
    QPoint lastAnswerCopyButton() const;
    // The centre of the lowest answer's read-aloud mark; a null point when no answer shows one.
    QPoint lastAnswerReadAloudMark() const;
    // The microphone button beside the message field, found from the field's end-side edge.
    QPoint micButton() const;
    // Whether a message of the user's shows: its avatar stands at the list's left edge in every language.
    bool showsUserMessage() const;
    // Near-white pixels (text) in the message list, above the waiting indicator.
    int textPixels() const;
    // Waits for the chat screen.
    bool waitForChat(const QString &failureShot);
    // Copies the lowest answer with its copy button and waits for the clipboard to change; its text.
    QString copyLastAnswer(const QString &failureShot);

    QJsonArray requestsTo(const QString &path);
    bool waitForRequests(const QString &path, int count, int timeoutMs = 10000);
    // The last message of every streamed answer asked of `path`, oldest first (one-shot questions left out).
    QStringList askedQuestions(const QString &path);

    StandIn standIn;
    AppUnderTest app;

private:
    QList<QPoint> readAloudMarkPixels() const;
    QRect m_window;
    bool m_arabic = true;
    bool m_sideMenu = false;
};

// The app's window colours the journeys look for.
namespace Colours {
constexpr QRgb footBar = 0xFF272727;
constexpr QRgb accent = 0xFFFBA919;
constexpr QRgb languageItem = 0xFF3F3F3F;
} // namespace Colours
