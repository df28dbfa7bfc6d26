#pragma once
#include <QStackedWidget>
#include <QString>
#include <QVariantMap>
#include <functional>

struct RouteSettings {
    QString name;
    QVariantMap arguments;
};

// Builds the page of a named route, or null for a name no route has.
using RouteGenerator = std::function<QWidget *(const RouteSettings &)>;

// The page stack of the window. Covered pages keep their state; removed pages are deleted.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr) : QStackedWidget(parent) {}
    void setRouteGenerator(RouteGenerator generator) { m_generator = std::move(generator); }

    bool pushNamed(const QString &name, const QVariantMap &arguments = {});
    bool pushReplacementNamed(const QString &name, const QVariantMap &arguments = {});
    // Replaces the whole stack with the new page.
    bool pushNamedAndRemoveAll(const QString &name, const QVariantMap &arguments = {});
    bool canPop() const { return count() > 1; }
    void pop();
    QString currentRouteName() const;

signals:
    void routeChanged(const QString &name);

private:
    QWidget *build(const QString &name, const QVariantMap &arguments);
    void showPage(QWidget *page, const QString &name);
    void removePage(QWidget *page);

    RouteGenerator m_generator;
};
