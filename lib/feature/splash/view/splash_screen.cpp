/*
 * Paints a rounded panel, places its marks by hand and hands over to the home screen when a
 * single-shot timer fires. The constructor builds the children and starts the timer, and each
 * resize event positions them again through placeChildren. The first paint queues saveSizeOnce,
 * which stores the window's size before asking for the splash size; leave later awaits the return
 * to the working size before it navigates. Configuration and navigator are reached through
 * m_context, a reference, so the context must outlive the widget.
 */
#include "splash_screen.h"

#include "app_scope.h"
#include "components/background_image.h"
#include "components/svg_image.h"
#include "components/text_costom.h"
#include "config/app/app_config.h"
#include "config/app/view/app_context.h"
#include "config/routes/navigator.h"
#include "core/rensko_name/rensko_name.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int companyLogoHeight = 45;
constexpr int byGap = 10;
} // namespace

SplashScreen::SplashScreen(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("splashScreen"));
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    AppScope &scope = context.scope;
    const AppAssets &assets = scope.appAssets();

    m_logo = new SvgImage(assets.images.logoSvg, SvgImage::Fit::contain, this);
    m_logo->setObjectName(QStringLiteral("splashLogo"));
    m_name = new RenskoName(scope, this);

    m_by = new QLabel(QStringLiteral("by"), this);
    m_by->setObjectName(QStringLiteral("splashBy"));
    QFont byFont = m_by->font();
    byFont.setFamilies({assets.fonts.raleway});
    byFont.setPixelSize(14);
    m_by->setFont(byFont);
    m_by->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_by->setAlignment(Qt::AlignCenter);
    m_companyLogo = new SvgImage(assets.images.companyLogoSvg, SvgImage::Fit::contain, this);
    m_companyLogo->setObjectName(QStringLiteral("splashCompanyLogo"));

    m_productBy = new TextCustom(QStringLiteral("Product by"), this);
    m_productBy->setObjectName(QStringLiteral("splashProductBy"));
    m_makerName = new TextCustom(scope.settings().makerName, this);
    m_makerName->setObjectName(QStringLiteral("splashMakerName"));
    m_makerWebAddress = new TextCustom(scope.settings().makerWebAddress, this);
    m_makerWebAddress->setObjectName(QStringLiteral("splashMakerWebAddress"));

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // never earlier than five seconds
    // The returned task is dropped, since a QCoro task runs on without its handle. With the widget
    // as context object, no call arrives after its destruction.
    connect(&m_timer, &QTimer::timeout, this, [this] { leave(); });
    m_timer.start(durationMs);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 15, 15);
    // The clip must come before both fills: it leaves the corners unpainted, and the translucent
    // background keeps them see-through.
    p.setClipPath(panel);
    p.fillRect(rect(), QColor(0xFF121212));
    paintBackgroundImage(p, QRectF(rect()), m_context.scope.appAssets().images.backgroundImage, 0.6);
    if (!m_sizeSaved) {
        // Raised before the call is queued, so a repaint in between cannot queue a second save,
        // which could store the splash size instead.
        m_sizeSaved = true;
        // After this frame is on screen, not from inside the paint.
        QTimer::singleShot(0, this, &SplashScreen::saveSizeOnce);
    }
}

void SplashScreen::saveSizeOnce()
{
    AppConfig &config = m_context.scope.appConfig();
    // The size is read before setSplashSize can change it. Without a window manager nothing is
    // saved, but the splash size is still requested.
    if (WindowManager *wm = config.windowManager())
        config.setSavedSize(wm->size());
    config.setSplashSize();
}

QCoro::Task<> SplashScreen::leave()
{
    // The widget may be destroyed while the coroutine is suspended, so what is needed afterwards
    // is copied into locals first, and self tells whether the widget still exists.
    QPointer<SplashScreen> self(this);
    Navigator *navigator = &m_context.navigator;
    AppScope &scope = m_context.scope;
    // The stored keys are not awaited here: a locked keyring would hold the home screen behind its
    // password prompt. Whatever first needs them reads them.
    co_await scope.appConfig().setResizeAndMinimize();
    if (!self)
        co_return;
    navigator->pushReplacementNamed(QStringLiteral("/home_screen"));
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void SplashScreen::placeChildren()
{
    const int w = width();
    const int h = height();

    // The row spans the window's height: the logo centred in it, the product name 110 below its top.
    // The logo shrinks when the row is too narrow for it beside the product name.
    const int nameWidth = RenskoName::logoSize.width();
    // At a height of 400 the side is capped at 215 and the top lands at (400 - 215) / 2 = 92. Too
    // little width gives 0, not a negative side.
    const int logoSide = std::clamp(w - logoGap - nameWidth, 0, std::min(logoHeight, h));
    m_logo->setGeometry(0, (h - logoSide) / 2, logoSide, logoSide);
    m_name->move(logoSide + logoGap, nameTop);

    const QSizeF companySize = m_companyLogo->defaultSize();
    // An empty size could divide by zero, so a 45 pixel square stands in. A 120 x 60 logo gives
    // 120 * 45 / 60 = 90.
    const int companyWidth = companySize.isEmpty()
        ? companyLogoHeight
        : qRound(companySize.width() * companyLogoHeight / companySize.height());
    const QSize bySize = m_by->sizeHint();
    const int columnWidth = std::max(bySize.width(), companyWidth);
    const int byColumnHeight = bySize.height() + byGap + companyLogoHeight;
    // Placed like an alignment: the column's own point at 70 % / 85 % meets the page's.
    const int columnLeft = qRound(0.7 * (w - columnWidth));
    // With a height of 400 and a column 75 high, 0.85 * 325 = 276.25 rounds to 276.
    const int columnTop = qRound(0.85 * (h - byColumnHeight));
    m_by->setGeometry(columnLeft, columnTop, columnWidth, bySize.height());
    m_companyLogo->setGeometry(columnLeft + (columnWidth - companyWidth) / 2, columnTop + bySize.height() + byGap,
                               companyWidth, companyLogoHeight);

    const QSize productSize = m_productBy->sizeHint();
    const QSize makerSize = m_makerName->sizeHint();
    // Worked out from the bottom up, because the line above rests on this top edge: 400 - 8 - 20 =
    // 372 for text 20 high.
    const int makerTop = h - cornerMargin - makerSize.height();
    m_makerName->setGeometry(cornerMargin, makerTop, makerSize.width(), makerSize.height());
    m_productBy->setGeometry(cornerMargin, makerTop - productSize.height(), productSize.width(), productSize.height());
    const QSize webSize = m_makerWebAddress->sizeHint();
    m_makerWebAddress->setGeometry(w - cornerMargin - webSize.width(), h - cornerMargin - webSize.height(),
                                   webSize.width(), webSize.height());
}
