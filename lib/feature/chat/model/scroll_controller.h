#pragma once
#include <QObject>

// The position of a scrolling list as the engine sees it: the list attaches while it is on screen
// and carries out the engine's requests to move to its end.
class ScrollController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True while a list is attached (the list is on screen).
    bool hasClients() const { return m_clients > 0; }
    void attach() { ++m_clients; }
    void detach()
    {
        if (m_clients > 0)
            --m_clients;
    }

    void jumpToEnd() { emit jumpToEndRequested(); }
    // Ease-out animation over durationMs.
    void animateToEnd(int durationMs) { emit animateToEndRequested(durationMs); }

signals:
    void jumpToEndRequested();
    void animateToEndRequested(int durationMs);

private:
    int m_clients = 0;
};
