#include "generate_routes.h"

#include "config/app/view/app_context.h"

QWidget *GenerateAppRouts::onGenerateRoute(const RouteSettings &settings, AppContext &context)
{
    (void)settings;
    (void)context;
    return nullptr;
}
