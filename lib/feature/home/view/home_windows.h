#pragma once
#include <QVariantMap>
#include <QWidget>
#include <functional>

class AppBarHome;
class AppScope;
class BottomAppBarHome;
class CardsHome;

// The desktop layout of the home screen: top bar, the body with the card row, the foot bar.
class HomeWindows : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowShorterBy = 200;
    HomeWindows(AppScope &scope, std::function<void(const QVariantMap &)> requestChat,
                std::function<void()> openLangMenu, std::function<void()> onAbout, QWidget *parent = nullptr);

    AppBarHome *appBar() const { return m_appBar; }
    CardsHome *cards() const { return m_cards; }
    BottomAppBarHome *bottomBar() const { return m_bottomBar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppBarHome *m_appBar;
    QWidget *m_body;
    CardsHome *m_cards;
    BottomAppBarHome *m_bottomBar;
};
