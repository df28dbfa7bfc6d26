/*
 * Puts a minimize and a close button side by side and passes their clicks to the window manager
 * found among the plugins. Accessible names are set at construction and again on a language
 * change.
 */
#include "windows_button.h"

#include "app_scope.h"
#include "components/icon_button.h"
#include "platform/plugin_registry.h"
#include "platform/window_manager.h"

#include <QEvent>
#include <QHBoxLayout>

WindowsButton::WindowsButton(AppScope &scope, bool isLtr, QWidget *parent) : QWidget(parent), m_scope(scope), m_isLtr(isLtr)
{
    setObjectName(QStringLiteral("windowsButton"));
    // Without isLtr no direction is set here, so the row inherits its parent's.
    if (isLtr)
        setLayoutDirection(Qt::LeftToRight);
    PluginRegistry &plugins = scope.plugins();
    // Looked up at each click, not once at construction; when no window manager is found, the
    // click does nothing. The registry is held by reference and must outlive the buttons.
    auto windowManager = [&plugins] { return plugins.find<WindowManager>(); };
    m_minimize = new CustomIconButton(AppIcon::minimize, [windowManager] {
        if (WindowManager *wm = windowManager())
            wm->minimize();
    }, this);
    m_minimize->setObjectName(QStringLiteral("minimizeButton"));
    m_close = new CustomIconButton(AppIcon::close, [windowManager] {
        if (WindowManager *wm = windowManager())
            wm->close();
    }, this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_minimize);
    layout->addWidget(m_close);
    applyTexts();
}

void WindowsButton::applyTexts()
{
    m_minimize->setAccessibleName(m_scope.langKey().minimizeWindow());
    m_close->setAccessibleName(m_scope.langKey().closeWindow());
}

void WindowsButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QWidget::changeEvent(event);
}
