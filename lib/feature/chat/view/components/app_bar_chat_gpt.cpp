/*
 * Builds the top strip of the chat screen as one horizontal row, and paints the fade that lies
 * below it. The row is laid out once in the constructor; applyTexts() then fills in the visible
 * texts and the arrow's direction, and runs again from changeEvent() when the language or the
 * layout direction changes. The shadow is a separate widget with no link to the bar, so the owner
 * of both has to place it.
 */
#include "app_bar_chat_gpt.h"

#include "app_scope.h"
#include "chat_icons.h"
#include "components/svg_image.h"
#include "feature/settings/view/settings_button.h"
#include "feature/home/view/components/windows_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

AppBarChatGpt::AppBarChatGpt(AppScope &scope, bool isPrivate, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_isPrivate(isPrivate),
      m_back(new ChatIconButton(ChatIcon::arrowBack, Qt::white, 22, this)),
      m_mark(new SvgImage(scope.appAssets().images.logoWithoutTmSvg, SvgImage::Fit::contain, this)),
      m_title(new QLabel(this)), m_windows(new WindowsButton(scope, false, this)),
      m_settings(new SettingsButton(scope, false, this)),
      m_history(new ChatIconButton(ChatIcon::history, Qt::white, 22, this))
{
    setObjectName(QStringLiteral("appBarChatGpt"));
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    m_back->setObjectName(QStringLiteral("backButton"));
    // onBack is called unchecked, so it must hold a callable; an empty std::function would throw
    // on the first click.
    connect(m_back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    m_mark->setFixedSize(100, barHeight - 6);
    m_title->setObjectName(QStringLiteral("chatTitle"));
    m_title->setTextFormat(Qt::RichText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(0);
    row->addWidget(m_back);
    // Equal stretches on both sides centre the mark and title in the space between the back arrow
    // and the right-hand buttons, not in the whole bar.
    row->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(6);
    middle->addWidget(m_mark);
    middle->addWidget(m_title);
    row->addLayout(middle);
    row->addStretch(1);
    m_history->setObjectName(QStringLiteral("historyButton"));
    row->addWidget(m_history);
    row->addSpacing(6);
    row->addWidget(m_settings);
    row->addSpacing(6);
    row->addWidget(m_windows);
    applyTexts();
}

QString AppBarChatGpt::titleText() const
{
    return m_isPrivate ? m_scope.langKey().privateAssistant() : m_scope.langKey().smartAssistant();
}

void AppBarChatGpt::applyTexts()
{
    // " -" in the accent colour, then a blank and the mode title in white, both at 20.
    m_title->setText(QStringLiteral("<span style=\"color:#FBA919; font-size:20px;\">&nbsp;-</span>"
                                    "<span style=\"color:#FFFFFF; font-size:20px;\">&nbsp;%1</span>")
                         .arg(titleText().toHtmlEscaped()));
    // The label's text is markup, so assistive technology is given the bare title instead.
    m_title->setAccessibleName(titleText());
    m_back->setLabel(m_scope.langKey().goBack());
    m_history->setLabel(m_scope.langKey().historyOpen());
    // A right-to-left layout reverses the row, so the arrow has to point the other way.
    m_back->setMirrored(layoutDirection() == Qt::RightToLeft);
}

void AppBarChatGpt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        applyTexts();
    QWidget::changeEvent(event);
}

AppBarShadow::AppBarShadow(QWidget *parent) : QWidget(parent)
{
    // The strip overlaps the body, so clicks have to pass through it to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(blur + 2);
}

void AppBarShadow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, QColor(0, 0, 0, 150));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect(), fade);
}
