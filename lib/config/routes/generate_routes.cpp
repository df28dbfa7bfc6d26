#include "generate_routes.h"

#include "app_scope.h"
#include "config/app/app_config.h"
#include "config/app/view/app_context.h"
#include "feature/home/view/home.h"
#include "feature/splash/view/splash_screen.h"

QWidget *GenerateAppRouts::onGenerateRoute(const RouteSettings &settings, AppContext &context)
{
    if (settings.name == QLatin1String("/")) {
        context.scope.appConfig().setMaximize();
        return new SplashScreen(context);
    }
    if (settings.name == QLatin1String("/home_screen"))
        return new HomeScreen(context);
    return nullptr;
}
