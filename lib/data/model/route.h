#pragma once
#include <QHashFunctions>
#include <QString>

// One entry of a library menu: a folder, or a template leaf. The empty entry fills a slot with none.
struct RoutesLibrary {
    QString name;
    bool isFolder = false;

    bool operator==(const RoutesLibrary &) const = default;
};

inline size_t qHash(const RoutesLibrary &route, size_t seed = 0)
{
    return qHashMulti(seed, route.name, route.isFolder);
}
