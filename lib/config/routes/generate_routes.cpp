/*
 * Chooses the page class for a route name and passes it the shared context. Each match builds a
 * new page, which the caller must take over, as Navigator does by adding it to its stack.
 */
#include "generate_routes.h"

#include "app_scope.h"
#include "config/app/app_config.h"
#include "config/app/view/app_context.h"
#include "feature/chat/view/chat_gpt.h"
#include "feature/home/view/home.h"
#include "feature/splash/view/splash_screen.h"

QWidget *GenerateAppRouts::onGenerateRoute(const RouteSettings &settings, AppContext &context)
{
    if (settings.name == QLatin1String("/")) {
        // Runs before the page is constructed, so the window request is already made when the
        // page's constructor starts.
        context.scope.appConfig().setMaximize();
        return new SplashScreen(context);
    }
    if (settings.name == QLatin1String("/home_screen"))
        return new HomeScreen(context);
    if (settings.name == QLatin1String("/ChatGPT")) {
        const QVariantMap &arguments = settings.arguments;
        // The window grows while the chat is built; nothing waits for it.
        context.scope.appConfig().setMaximize();
        // A stored conversation under "resume" takes precedence, and the other arguments are then
        // not read.
        const QVariant resume = arguments.value(QStringLiteral("resume"));
        if (resume.canConvert<StoredConversation>())
            return new ChatGPT(context, resume.value<StoredConversation>());
        // Arguments left out read as false or as empty text, so callers pass just the ones they
        // need.
        return new ChatGPT(context, arguments.value(QStringLiteral("isPrivate")).toBool(),
                           arguments.value(QStringLiteral("isCustomLibrary")).toBool(),
                           arguments.value(QStringLiteral("massageCustomLibrary")).toString());
    }
    return nullptr;
}
