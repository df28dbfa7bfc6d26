/*
 * Builds and paints the foot bar of the home screen and the round button in it. The constructor
 * creates the children, lays them out in one bottom-aligned row and wires the About click to the
 * caller's callback. Later only a language change alters what was set up there, by renewing the
 * About button's accessible name.
 */
#include "bottom_app_bar_home.h"

#include "app_scope.h"
#include "components/app_icon.h"
#include "core/change_lang/change_lang_switcher.h"
#include "feature/settings/view/settings_button.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AboutButton::AboutButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("aboutButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void AboutButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 50 px square less 5 px on each side leaves a circle 40 px across; the icon, inset by 8
    // more, gets 24 px. The focus ring is drawn half outside the circle and still fits in the
    // margin.
    const QRectF circle = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    p.setPen(hasFocus() ? QPen(QColor(Qt::white), 2) : Qt::NoPen);
    p.setBrush(QColor(isDown() ? 0xFF555555 : 0xFF3F3F3F));
    p.drawEllipse(circle);
    paintAppIcon(p, AppIcon::info, circle.adjusted(8, 8, -8, -8), QColor(0xFFFBA919));
}

QString BottomAppBarHome::rightsLine(const QString &notice, int year)
{
    // Pads short years to four digits: 987 becomes "0987", while 2024 stays as it is.
    return notice + QLatin1Char(' ') + QString::number(year).rightJustified(4, QLatin1Char('0'));
}

BottomAppBarHome::BottomAppBarHome(AppScope &scope, std::function<void()> openLangMenu,
                                   std::function<void()> onAbout, QWidget *parent)
    : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("bottomAppBarHome"));
    setFixedHeight(barHeight);
    m_switcher = new ChangeLangSwitcher(scope, std::move(openLangMenu), {}, this);
    m_about = new AboutButton(this);
    m_about->setAccessibleName(scope.langKey().about());
    m_settings = new SettingsButton(scope, true, this);
    // The callback is moved into the lambda, which lives as long as the connection. An empty
    // callback makes the click do nothing.
    connect(m_about, &QAbstractButton::clicked, this, [onAbout = std::move(onAbout)] {
        if (onAbout)
            onAbout();
    });

    QFont small = font();
    small.setFamilies({scope.appAssets().fonts.myriadPro});
    small.setPixelSize(11);
    const auto makeText = [&](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setFont(small);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        return label;
    };
    m_webAddress = makeText(scope.settings().makerWebAddress, "makerWebAddress");
    // The year is read once, when the bar is built.
    m_rights = makeText(rightsLine(scope.settings().makerRightsNotice, QDate::currentDate().year()), "rightsNotice");

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    layout->setSpacing(0);
    layout->addWidget(m_switcher, 0, Qt::AlignBottom);
    layout->addSpacing(aboutGap);
    layout->addWidget(m_about, 0, Qt::AlignBottom);
    layout->addWidget(m_settings, 0, Qt::AlignBottom);
    // This stretch and the equal one after the address share the free space, so the address sits
    // midway between the Settings button and the rights notice, not at the centre of the bar.
    layout->addStretch(1);
    layout->addWidget(m_webAddress, 0, Qt::AlignBottom);
    layout->addStretch(1);
    layout->addWidget(m_rights, 0, Qt::AlignBottom);
    // The texts sit on the buttons' lower edge rather than on the window's.
    m_webAddress->setContentsMargins(0, 0, 0, ChangeLangSwitcher::margin + 4);
    m_rights->setContentsMargins(0, 0, 0, ChangeLangSwitcher::margin + 4);
}

void BottomAppBarHome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF272727));
}

void BottomAppBarHome::changeEvent(QEvent *event)
{
    // The button holds a copy of the text, so the name has to be fetched again in the new
    // language.
    if (event->type() == QEvent::LanguageChange)
        m_about->setAccessibleName(m_scope.langKey().about());
    QWidget::changeEvent(event);
}
