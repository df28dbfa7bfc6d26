#pragma once
#include "app_context.h"
#include "config/lang/toolkit_translations.h"
#include "config/routes/navigator.h"

#include <QFont>
#include <QWidget>
#include <functional>

class AppScope;
class ToastLayer;

// The app root: the scaling root, the page stack with its route generator and the toast layer,
// rebuilt in the new locale whenever the interface language changes.
class MyApp : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(const RouteSettings &, AppContext &)>;
    MyApp(AppScope &scope, PageFactory routes, QWidget *parent = nullptr);

    AppContext &context() { return m_context; }
    Navigator &navigator() { return *m_navigator; }
    // Opens the first route, "/".
    void start();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLocale();

    AppScope &m_scope;
    Navigator *m_navigator;
    ToastLayer *m_toasts;
    AppContext m_context;
    QFont m_platformFont;
    ToolkitTranslations m_toolkitTexts;
};
