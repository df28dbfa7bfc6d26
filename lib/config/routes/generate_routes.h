#pragma once
#include "navigator.h"

struct AppContext;

// Turns a route name into its page; an unknown name gives no page.
class GenerateAppRouts {
public:
    static QWidget *onGenerateRoute(const RouteSettings &settings, AppContext &context);
};
