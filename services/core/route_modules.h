#pragma once
#include <QList>

class HttpServer;

// Each service's routes register themselves here by defining a RouteModule at namespace scope.
struct RouteModule {
    using Install = void (*)(HttpServer &server);
    RouteModule(const char *name, Install install);
    const char *name;
    Install install;
    static QList<RouteModule *> &all();
};
