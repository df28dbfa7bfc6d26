/*
 * Builds the root widget: a page stack that fills it, a toast layer kept outside the layout, and a
 * context that hands both to the pages. Language changes arrive through the scope's signal and
 * reset the layout direction, font and toolkit texts for the whole application. Window resizes are
 * passed on to the scope's ScreenUtil.
 */
#include "my_app.h"

#include "app_scope.h"
#include "components/keyboard_focus_ring.h"
#include "components/toast_layer.h"
#include "config/app_controller/add_controller_cubit.h"
#include "config/app_controller/storg/app_storg.h"
#include "config/extension/context_extension.h"

#include <QApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

MyApp::MyApp(AppScope &scope, PageFactory routes, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_navigator(new Navigator(this)), m_toasts(new ToastLayer(this)),
      m_context{scope, *m_navigator, *m_toasts}, m_platformFont(QApplication::font())
{
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("Tolvik App"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    // Must be in place before start() pushes the first route, since pages are made by this
    // function.
    m_navigator->setRouteGenerator([this, routes = std::move(routes)](const RouteSettings &settings) {
        return routes(settings, m_context);
    });
    KeyboardFocusRing::install(this);
    applyLocale();
    connect(&scope, &AppScope::localeChanged, this, &MyApp::applyLocale);
    // A password prompt from the system while the app waits for its keyring is explained once.
    connect(&scope.appStorg(), &AppStorg::credentialStoreWaiting, this,
            [this] { m_toasts->showToast(m_scope.langKey().credentialStoreMayAsk()); });
}

void MyApp::start()
{
    m_navigator->pushNamed(QStringLiteral("/"));
}

void MyApp::applyLocale()
{
    const ContextExtension ctx(m_scope);
    QApplication::setLayoutDirection(ctx.layoutDirection());
    // Starts from the font saved at construction, not the current one, so a language without its
    // own family returns to the platform's. Otherwise that font stays as the fallback for missing
    // glyphs.
    QFont font = m_platformFont;
    const QString family = ctx.fontFamily();
    if (!family.isEmpty())
        font.setFamilies({family, m_platformFont.family()});
    QApplication::setFont(font);
    // Swapping the toolkit texts delivers LanguageChange to every widget, which re-read langKey().
    m_toolkitTexts.apply(ctx.langKey().localeName());
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    m_scope.screenUtil().setWindowSize(event->size());
    QWidget::resizeEvent(event);
}
