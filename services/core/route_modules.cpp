/*
 * Collects route modules in a function-local static list, so namespace-scope constructors in other
 * files can register in any order.
 */
#include "route_modules.h"

RouteModule::RouteModule(const char *moduleName, Install installer) : name(moduleName), install(installer)
{
    all().append(this);
}

QList<RouteModule *> &RouteModule::all()
{
    static QList<RouteModule *> modules;
    return modules;
}
