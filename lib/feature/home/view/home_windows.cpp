/*
 * Arranges the home screen by hand, without layout objects. On each resize the bars keep their own
 * height at the top and bottom, the body gets what remains, and the card row is sized from the
 * window but centred in the body. The row is a child of the body, so its position is relative to
 * the body and whatever sticks out is clipped.
 */
#include "home_windows.h"

#include "app_scope.h"
#include "components/app_bar_home.h"
#include "components/background_image.h"
#include "components/bottom_app_bar_home.h"
#include "components/cards_home.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace {

// The body: the background picture, faint, under the card row; a soft shadow falls on it from the foot bar.
class HomeBody : public QWidget {
public:
    HomeBody(AppScope &scope, QWidget *parent) : QWidget(parent), m_scope(scope) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBackgroundImage(p, QRectF(rect()), m_scope.appAssets().images.backgroundImage, 0.15);
        // Ten pixels along the lower edge, from clear to alpha 110. The body paints them because
        // the foot bar cannot draw outside its own area.
        QLinearGradient shadow(0, height() - 10, 0, height());
        shadow.setColorAt(0, QColor(0, 0, 0, 0));
        shadow.setColorAt(1, QColor(0, 0, 0, 110));
        p.fillRect(QRectF(0, height() - 10, width(), 10), shadow);
    }

private:
    // Read at each paint, so the scope must outlive this widget.
    AppScope &m_scope;
};

} // namespace

HomeWindows::HomeWindows(AppScope &scope, std::function<void(const QVariantMap &)> requestChat,
                         std::function<void()> openLangMenu, std::function<void()> onAbout, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeWindows"));
    m_appBar = new AppBarHome(scope, this);
    m_body = new HomeBody(scope, this);
    m_body->setObjectName(QStringLiteral("homeBody"));
    m_cards = new CardsHome(scope, std::move(requestChat), m_body);
    m_bottomBar = new BottomAppBarHome(scope, std::move(openLangMenu), std::move(onAbout), this);
}

void HomeWindows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF1E1E1E));
}

void HomeWindows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_appBar->setGeometry(0, 0, w, m_appBar->height());
    m_bottomBar->setGeometry(0, h - m_bottomBar->height(), w, m_bottomBar->height());
    const int bodyTop = m_appBar->height();
    // A window lower than the two bars gives a height of 0, not a negative one.
    const int bodyHeight = std::max(0, h - bodyTop - m_bottomBar->height());
    m_body->setGeometry(0, bodyTop, w, bodyHeight);
    // The card row is 200 less high than the window, centred in the body.
    const int rowHeight = std::max(0, h - rowShorterBy);
    // With a window 800 high and bars of 60 and 80, the body is 660, the row 600 and the offset
    // 30. Bars that together exceed 200 make the offset negative, and the row is then clipped
    // equally above and below.
    m_cards->setGeometry(0, (bodyHeight - rowHeight) / 2, w, rowHeight);
}
