/*
 * Runs the window's page stack: the push methods build a page through the route generator, show
 * it, and then drop whatever it replaces. Building comes first, so an unknown route returns false
 * and leaves the stack as it was.
 */
#include "navigator.h"

#include <QDebug>

QWidget *Navigator::build(const QString &name, const QVariantMap &arguments)
{
    // Without a generator, every name counts as unknown.
    QWidget *page = m_generator ? m_generator(RouteSettings{name, arguments}) : nullptr;
    if (!page)
        qDebug().noquote() << "navigator: no route named" << name;
    else
        page->setProperty("routeName", name);
    return page;
}

void Navigator::showPage(QWidget *page, const QString &name)
{
    // addWidget() makes the stack the page's parent and owner.
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    emit routeChanged(name);
}

void Navigator::removePage(QWidget *page)
{
    removeWidget(page);
    // Deletion waits for the event loop, since the page's own handler may have asked for the
    // navigation.
    page->deleteLater();
}

bool Navigator::pushNamed(const QString &name, const QVariantMap &arguments)
{
    QWidget *page = build(name, arguments);
    if (!page)
        return false;
    showPage(page, name);
    return true;
}

bool Navigator::pushReplacementNamed(const QString &name, const QVariantMap &arguments)
{
    QWidget *old = currentWidget();
    QWidget *page = build(name, arguments);
    if (!page)
        return false;
    showPage(page, name);
    // With pages A and B, pushing C gives A, B, C and then A, C.
    if (old)
        removePage(old);
    return true;
}

bool Navigator::pushNamedAndRemoveAll(const QString &name, const QVariantMap &arguments)
{
    // Listed before the new page joins the stack, so that page is not removed with the rest.
    QList<QWidget *> old;
    for (int i = 0; i < count(); ++i)
        old.append(widget(i));
    QWidget *page = build(name, arguments);
    if (!page)
        return false;
    showPage(page, name);
    for (QWidget *w : old)
        removePage(w);
    return true;
}

void Navigator::pop()
{
    if (!canPop())
        return;
    QWidget *top = currentWidget();
    removePage(top);
    // Pages are appended, so the last index is the one the removed page covered.
    setCurrentIndex(count() - 1);
    emit routeChanged(currentRouteName());
}

QString Navigator::currentRouteName() const
{
    return currentWidget() ? currentWidget()->property("routeName").toString() : QString();
}
