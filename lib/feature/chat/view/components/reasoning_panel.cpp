/*
 * Shows a model's thinking as a toggle button with a Markdown label below it, and works out
 * beforehand how high the two will be. The open state comes from outside: a click only emits
 * toggled(), and the owner answers by calling setReasoning(). heightFor() and resizeEvent() use
 * the same toggle height and gap, so a height reserved with the first fits the layout made by the
 * second. The wording arrives separately through setLabels(), and applyTexts() joins it with the
 * current state.
 */
#include "reasoning_panel.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {

const QColor muted{0xFF9E9E9E};

// The thinking laid out as the label lays out Markdown.
int markdownHeight(const QString &markdown, int width, const QFont &font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setMarkdown(markdown);
    // A negative text width would switch wrapping off, so a row with no room left still measures
    // with a width of 1.
    document.setTextWidth(std::max(1, width));
    return int(std::ceil(document.documentLayout()->documentSize().height()));
}

} // namespace

ReasoningPanel::ReasoningPanel(QWidget *parent)
    : QWidget(parent), m_toggle(new QPushButton(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_toggle->setObjectName(QStringLiteral("reasoningToggle"));
    m_toggle->setFlat(true);
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setStyleSheet(QStringLiteral(
        "QPushButton#reasoningToggle { color: %1; background: transparent; border: 1px solid transparent;"
        " border-radius: 4px; padding: 2px 6px; text-align: left; font-size: 13px; }"
        "QPushButton#reasoningToggle:focus { border-color: #FBA919; }"
        "QPushButton#reasoningToggle:hover { color: #E0E0E0; }").arg(muted.name()));
    m_text->setObjectName(QStringLiteral("reasoningText"));
    m_text->setTextFormat(Qt::MarkdownText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setStyleSheet(QStringLiteral("QLabel#reasoningText { color: %1; background: transparent; }").arg(muted.name()));
    m_text->setContentsMargins(0, 0, 0, 0);
    m_text->hide();
    connect(m_toggle, &QPushButton::clicked, this, &ReasoningPanel::toggled);
}

void ReasoningPanel::setReasoning(const QString &markdown, std::optional<int> seconds, bool open)
{
    m_seconds = seconds;
    m_open = open;
    // The label gets its text only when it differs, because this also runs when the panel is
    // merely opened or closed.
    if (markdown != m_markdown) {
        m_markdown = markdown;
        m_text->setText(markdown);
    }
    m_text->setVisible(open);
    applyTexts();
    // A new title can change the button's width while the panel keeps its size, so the layout is
    // run by hand. The handler ignores its event, which is why null will do.
    resizeEvent(nullptr);
}

void ReasoningPanel::setLabels(const QString &thoughtFor, const QString &thinking, const QString &show,
                               const QString &hide, const QString &textName)
{
    m_thoughtFor = thoughtFor;
    m_thinking = thinking;
    m_show = show;
    m_hide = hide;
    m_text->setAccessibleName(textName);
    applyTexts();
}

void ReasoningPanel::applyTexts()
{
    const QString title = m_seconds ? QString(m_thoughtFor).arg(*m_seconds) : m_thinking;
    // A triangle points at the thinking: down when open, towards the reading direction when closed.
    const QChar mark = m_open ? QChar(0x25BE) : layoutDirection() == Qt::RightToLeft ? QChar(0x25C2) : QChar(0x25B8);
    m_toggle->setText(mark + QLatin1Char(' ') + title);
    m_toggle->setAccessibleName(title);
    m_toggle->setAccessibleDescription(m_open ? m_hide : m_show);
    m_toggle->setToolTip(m_open ? m_hide : m_show);
    m_text->setAccessibleDescription(m_markdown);
}

int ReasoningPanel::heightFor(const QString &markdown, bool open, int width, const QFont &font)
{
    if (markdown.isEmpty())
        return 0;
    // Closed gives 28; open with 60 of text gives 28 + 4 + 60 = 92. The font must be the one the
    // label draws with, or the reserved height does not match.
    return toggleHeight + (open ? gap + markdownHeight(markdown, width, font) : 0);
}

void ReasoningPanel::resizeEvent(QResizeEvent *)
{
    const int toggleWidth = std::min(width(), m_toggle->sizeHint().width());
    const int x = layoutDirection() == Qt::RightToLeft ? width() - toggleWidth : 0;
    m_toggle->setGeometry(x, 0, toggleWidth, toggleHeight);
    // A closed panel is 28 high, so 28 - 28 - 4 = -4 is raised to 0.
    m_text->setGeometry(0, toggleHeight + gap, width(), std::max(0, height() - toggleHeight - gap));
}
