#pragma once
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The outside services the app talks to while it is used, each by the stand-in's path prefix, with the
// faults it can be given: the ones every route has and the service's own.
struct SoakService {
    QString prefix;
    QStringList ownModes;
};

struct SoakFault {
    QString prefix;
    QString mode;
};

// Rolls a fault (or health) for every service from one seeded generator, so a run can be repeated.
class SoakFaults {
public:
    explicit SoakFaults(quint32 seed) : m_random(seed) {}
    static const QList<SoakService> &services();
    // One draw for every service; a service left healthy has no entry.
    QList<SoakFault> roll();
    QRandomGenerator &random() { return m_random; }
    static QString describe(const QList<SoakFault> &faults);

private:
    QString commonMode();
    QRandomGenerator m_random;
};
