#pragma once
#include "soak_faults.h"

#include <QElapsedTimer>
#include <QStringList>

class AppWatch;
class Journey;

// A person using the app at random while the services misbehave: chats opened and left, questions asked,
// stopped and regenerated, answers read aloud, questions spoken, the language changed. Each step starts
// on the home screen; after it the person must be able to get back there by the means they have.
class SoakRun {
public:
    SoakRun(Journey &journey, AppWatch &watch, SoakFaults &faults);

    // One step from the home screen, under freshly rolled faults.
    void step();
    // Back to the home screen by Escape, the back arrow and dialog buttons, within a bounded wait;
    // false when the app keeps the person from it.
    bool wayHome();
    // Switches every fault off.
    void healAll();
    // What went wrong, with the steps that led there.
    QString failure() const;
    QString language() const { return m_language; }

    // A chat that stays put longer than this, or a modal, is a window without a way out.
    static constexpr int wayOutMs = 60000;

private:
    void rollFaults();
    void visitChat(bool privateChat);
    void chatAction(bool privateChat);
    void changeLanguage();
    void leaveChat();
    void ask();
    void readAloud();
    void record();
    bool isHome() const;
    bool isChat() const;
    bool clickDialogButton();
    int between(int low, int high);
    void note(const QString &what);

    Journey &m_journey;
    AppWatch &m_watch;
    SoakFaults &m_faults;
    QElapsedTimer m_clock;
    QStringList m_recent;
    QString m_language = QStringLiteral("ar");
    QString m_failure;
    int m_questions = 0;
    int m_shots = 0;
};
