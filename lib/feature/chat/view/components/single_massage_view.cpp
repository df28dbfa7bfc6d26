/*
 * Draws one row of the conversation: card, avatar, optional thinking above, note or error line
 * below, and a line of action buttons. A row is bound either to a stored message with setMessage()
 * or to a growing answer with setLive(); both end in bind(), which decides what is visible and
 * places it. Static functions measure a row before it exists, and cardRect(), avatarRect() and
 * place() take the same parts off the real height again, so the two sides must change together.
 * Button clicks become events for the chat, while toggles that alter the look or height are
 * written to the model and signalled.
 */
#include "single_massage_view.h"

#include "app_scope.h"
#include "chat_icons.h"
#include "config/assets/asset_bundle.h"
#include "feature/chat/model/link_finder.h"
#include "chat_events.h"
#include "failure_line.h"
#include "massage_document.h"
#include "massage_text_view.h"
#include "reasoning_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor cardColor{0xFF2D2D2D};
const QColor accent{0xFFFBA919};
const QColor stopGreen{0xFF4CAF50};
const QColor mutedGrey{0xFF9E9E9E};

// Avatars scaled once per size and pixel ratio.
QPixmap avatarPixmap(const QString &path, QSize size, bool keepAspect, qreal ratio)
{
    // Both caches live as long as the program. The first holds decoded files so that another size
    // or pixel ratio needs no second read, the second holds finished pixmaps.
    static QHash<QString, QImage> sources;
    static QHash<QString, QPixmap> scaled;
    // The aspect choice is not part of the key, so each path has to be requested with the same
    // choice every time, as paintEvent() does.
    const QString key = QStringLiteral("%1@%2x%3@%4").arg(path).arg(size.width()).arg(size.height()).arg(ratio);
    if (const auto it = scaled.constFind(key); it != scaled.constEnd())
        return *it;
    if (!sources.contains(path)) {
        QImage image;
        if (const std::optional<QByteArray> data = AssetBundle::read(path))
            image.loadFromData(*data);
        // A file that is missing or cannot be decoded is stored as a null image, so it is not read
        // again on every paint; the caller gets a null pixmap and draws nothing.
        sources.insert(path, image);
    }
    const QImage &source = sources.value(path);
    if (source.isNull())
        return {};
    // Scaled in device pixels: a 45 x 45 avatar at ratio 2 becomes 90 x 90, and the ratio set on
    // the pixmap makes it draw at 45 again.
    QPixmap pixmap = QPixmap::fromImage(source.scaled(size * ratio, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    scaled.insert(key, pixmap);
    return pixmap;
}

// A card's shadow at elevation 10: soft layers of black around and mostly below the card.
void paintShadow(QPainter &p, const QRectF &card)
{
    p.setPen(Qt::NoPen);
    // The layers overlap, so the shadow is darkest next to the card. The outermost has a spread of
    // 6 * 1.4 = 8.4 and reaches about 5 to the sides, 1.7 up and 9.2 down.
    for (int i = 6; i >= 1; --i) {
        const double spread = i * 1.4;
        p.setBrush(QColor(0, 0, 0, 16));
        p.drawRoundedRect(card.adjusted(-spread * 0.6, -spread * 0.2, spread * 0.6, spread * 1.1),
                          ChatMassageItem::cardRadius + spread, ChatMassageItem::cardRadius + spread);
    }
}

} // namespace

// The chat and the scope are kept as references and must outlive the item. The children belong to
// the item through their parent, and nothing is bound yet.
ChatMassageItem::ChatMassageItem(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QWidget(parent), m_chat(chat), m_scope(scope), m_textView(new MassageTextView(this)),
      m_readAloud(new ChatIconButton(ChatIcon::play, accent, actionIconSize, this)),
      m_stopReading(new ChatIconButton(ChatIcon::stop, stopGreen, actionIconSize, this)),
      m_copy(new ChatIconButton(ChatIcon::copy, Qt::white, actionIconSize, this)),
      m_direction(new ChatIconButton(ChatIcon::shortText, Qt::white, actionIconSize, this)),
      m_putBack(new ChatIconButton(ChatIcon::refresh, accent, actionIconSize, this)),
      m_note(new QLabel(this)), m_failure(new FailureLine(this)), m_reasoning(new ReasoningPanel(this))
{
    m_reasoning->hide();
    connect(m_reasoning, &ReasoningPanel::toggled, this, &ChatMassageItem::toggleReasoning);
    m_failure->hide();
    connect(m_failure, &FailureLine::retryRequested, this, [this] {
        // A live answer has no stored model, so there is nothing to ask again.
        if (m_model)
            m_chat.add(RetryAnswer{m_model});
    });
    setAttribute(Qt::WA_NoSystemBackground);
    m_note->setObjectName(QStringLiteral("answerNote"));
    m_note->setStyleSheet(QStringLiteral("QLabel#answerNote { color: %1; background: transparent; font-size: 13px; }")
                              .arg(mutedGrey.name()));
    m_note->hide();
    // The focus ring is painted by this item although the text view holds the focus, so the item
    // has to watch that view's focus events.
    m_textView->installEventFilter(this);
    m_textView->setOnLink([this](const QString &url) { m_chat.add(LaunchUrlText{openableAddress(url)}); });
    m_textView->setOnCodeCopied([this] { m_chat.add(AddErrorMassage{m_scope.langKey().textCopied()}); });
    connect(m_readAloud, &QAbstractButton::clicked, this, [this] { m_chat.add(PlayAudioText{m_index, model()}); });
    connect(m_stopReading, &QAbstractButton::clicked, this, [this] { m_chat.add(StopPlayAudio{}); });
    connect(m_copy, &QAbstractButton::clicked, this, &ChatMassageItem::copyText);
    connect(m_direction, &QAbstractButton::clicked, this, &ChatMassageItem::toggleDirection);
    connect(m_putBack, &QAbstractButton::clicked, this, &ChatMassageItem::putBack);
    applyTexts();
}

// Binding the same message again returns early, so repeated updates of the list cost nothing. The
// check on m_live makes sure that a row which last showed a growing answer is bound afresh.
// Without a model the row counts as an answer, sender 1.
void ChatMassageItem::setMessage(const ChatModelPtr &model, int index, bool isPrivate, MassageDocument *document)
{
    if (model == m_model && !m_live && index == m_index && isPrivate == m_isPrivate && document == m_document)
        return;
    m_model = model;
    m_live.reset();
    bind(model ? model->sender : 1, index, isPrivate, document);
}

// Compares the notifiers themselves, not their values: text that grows inside the same notifier
// does not rebind the row. The stored model is dropped, because a row shows either a message or a
// live answer.
void ChatMassageItem::setLive(const TextNotifierPtr &live, const ThinkingNotifierPtr &thinking, int index,
                              bool isPrivate, MassageDocument *document)
{
    if (live == m_live && thinking == m_thinking && index == m_index && isPrivate == m_isPrivate
        && document == m_document)
        return;
    m_model.reset();
    m_live = live;
    m_thinking = thinking;
    bind(1, index, isPrivate, document);
}

// Expects m_model or m_live to be set already, since the card, the failure and the thinking are
// all derived from them. Buttons that act on an answer's text appear only when there is a card;
// putting a question back is offered for the user's own messages.
void ChatMassageItem::bind(int sender, int index, bool isPrivate, MassageDocument *document)
{
    const bool senderChanged = sender != m_sender || isPrivate != m_isPrivate;
    m_sender = sender;
    m_index = index;
    m_isPrivate = isPrivate;
    m_document = document;
    m_textView->setDocument(document);
    const bool isAnswer = sender == 1;
    const bool hasText = showsCard();
    m_readAloud->setVisible(isAnswer && hasText);
    m_stopReading->setVisible(isAnswer && hasText);
    m_copy->setVisible(isAnswer && hasText);
    m_direction->setVisible(isAnswer && hasText);
    m_putBack->setVisible(!isAnswer);
    m_textView->setVisible(hasText);
    m_failure->setVisible(showsFailure());
    if (showsFailure())
        m_failure->setText(m_model->failure->text);
    m_direction->setMirrored(textDirection() == Qt::RightToLeft);
    m_textView->setAccessibleName(isAnswer ? m_scope.langKey().assistantAnswer() : m_scope.langKey().yourMessage());
    if (!m_live)
        m_textView->setAccessibleDescription(m_document ? m_document->visibleText() : QString());
    const int noteBefore = noteSpace();
    applyNote();
    applyReasoning();
    if (senderChanged || showsFailure() || noteSpace() != noteBefore || m_reasoning->isVisible())
        place();
    else
        m_textView->refresh();
    update();
}

// Lets go of the message and of the document, which the list owns, so that the row holds neither
// while it is not in use. Sender, index and the visibility of the children stay as they were until
// the next binding.
void ChatMassageItem::unbind()
{
    m_model.reset();
    m_live.reset();
    m_thinking.reset();
    m_document = nullptr;
    m_textView->setDocument(nullptr);
}

ChatModelPtr ChatMassageItem::model() const
{
    if (m_model)
        return m_model;
    // A growing answer has no model of its own, so each call makes a new one from the text so far.
    // Changes made to it do not reach the row.
    return makeChatModel(m_live ? m_live->value() : QString(), 1);
}

QString ChatMassageItem::text() const
{
    return m_document ? m_document->text() : QString();
}

Qt::LayoutDirection ChatMassageItem::textDirection() const
{
    return m_document ? m_document->direction() : Qt::LeftToRight;
}

// Sender 1 is the assistant, and any other value is the user. The side also decides how much width
// is left for the text, so measuring and painting both ask here.
int ChatMassageItem::avatarSide(int sender, bool isPrivate)
{
    if (sender != 1)
        return 45;
    return isPrivate ? 50 : 35;
}

QString ChatMassageItem::avatarPath(int sender, bool isPrivate)
{
    const AppImage images;
    if (sender != 1)
        return images.personIcon;
    return isPrivate ? images.yellowSmallIcon : images.homeLogo;
}

// The width to lay a document out with before its height is passed to rowHeight(). It takes off
// the same avatar, spacer, margins and padding as cardRect() and place(), but never falls below 40
// on a very narrow row.
int ChatMassageItem::textWidth(int rowWidth, int sender, bool isPrivate)
{
    return std::max(40, rowWidth - avatarSide(sender, isPrivate) - spacerWidth - 2 * cardMargin - 2 * cardPadding);
}

// A failed turn's error line sits under its card; without text there is no card, and the line takes
// its place beside the avatar.
int ChatMassageItem::failureHeight(const ChatModel &model, int rowWidth, bool isPrivate, const QFont &font)
{
    if (!model.failure)
        return 0;
    const int side = avatarSide(model.sender, isPrivate);
    const int line = FailureLine::heightFor(model.failure->text, rowWidth - side - spacerWidth - 2 * cardMargin, font);
    if (!model.content.isEmpty())
        return line + cardMargin;
    // rowHeight() has already counted an empty card or the avatar, so only the difference is
    // returned. With an avatar of 35, an empty card that fits within it and an error line of 60
    // including margins, this adds 60 - 35 = 25.
    return std::max(line + 2 * cardMargin, side) - std::max(2 * cardPadding + 2 * cardMargin, side);
}

int ChatMassageItem::failureLineHeight() const
{
    if (!showsFailure())
        return 0;
    const int side = avatarSide(m_sender, m_isPrivate);
    // Measures with the error line's own font, while failureHeight() uses the font it is given;
    // the two heights agree only when the fonts do.
    return FailureLine::heightFor(m_model->failure->text, width() - side - spacerWidth - 2 * cardMargin, m_failure->font());
}

// Under a card with text, the error line takes its own height and a margin.
int ChatMassageItem::failureSpace() const
{
    return showsCard() && showsFailure() ? failureLineHeight() + cardMargin : 0;
}

// The higher of card and avatar sets the line, so a short text still leaves room for the whole
// picture. Thinking and error line are not included: their heights have to be added to the row,
// because cardRect() subtracts them.
int ChatMassageItem::rowHeight(int textHeight, int sender, bool isPrivate, int noteHeight)
{
    const int card = textHeight + 2 * cardPadding + 2 * cardMargin;
    return std::max(card, avatarSide(sender, isPrivate)) + noteHeight + actionLineHeight;
}

int ChatMassageItem::noteHeight(const ChatModel &model)
{
    return model.sender == 1 && model.end != AnswerEnd::whole ? noteLineHeight : 0;
}

// The panel spans the whole card, so unlike textWidth() this leaves the card's padding in. The
// extra margin is the space above the panel, which place() takes off again.
int ChatMassageItem::reasoningHeight(const ChatModel &model, int rowWidth, bool isPrivate, const QFont &font)
{
    if (model.sender != 1 || model.reasoning.isEmpty())
        return 0;
    const int width = rowWidth - avatarSide(1, isPrivate) - spacerWidth - 2 * cardMargin;
    return ReasoningPanel::heightFor(model.reasoning, model.reasoningShown, width, font) + cardMargin;
}

// Gives stored and growing answers one form, so that measuring and showing the thinking need no
// separate cases. The result is a copy; toggleReasoning() has to change m_model itself.
ChatModel ChatMassageItem::reasoningShown() const
{
    if (m_model && !m_live)
        return *m_model;
    ChatModel live;
    live.sender = 1;
    if (m_thinking) {
        live.reasoning = m_thinking->value();
        live.thoughtMs = m_thinking->thoughtMs();
        // The live thinking is open while its duration is absent and closes by itself once a
        // duration is there.
        live.reasoningShown = !live.thoughtMs;
    }
    return live;
}

int ChatMassageItem::reasoningSpace() const
{
    return reasoningHeight(reasoningShown(), width(), m_isPrivate, font());
}

void ChatMassageItem::applyReasoning()
{
    const ChatModel shown = reasoningShown();
    m_reasoning->setVisible(shown.sender == 1 && !shown.reasoning.isEmpty());
    if (!m_reasoning->isVisible())
        return;
    m_reasoning->setReasoning(shown.reasoning, shown.thoughtMs ? std::optional<int>(thoughtSeconds(*shown.thoughtMs)) : std::nullopt,
                              shown.reasoningShown);
}

void ChatMassageItem::refreshReasoning()
{
    const bool was = m_reasoning->isVisible();
    applyReasoning();
    // Placing is also needed when the panel has just disappeared, since the card then moves up
    // into its space.
    if (was || m_reasoning->isVisible())
        place();
}

// Only a finished answer's thinking opens and closes; the live one stays open until the answer begins.
void ChatMassageItem::toggleReasoning()
{
    if (!m_model || m_live)
        return;
    // The choice is kept in the model, so it survives when the row is bound to something else and
    // back. The row does not change its own height here; the signal tells the listener that the
    // needed height is now different.
    m_model->reasoningShown = !m_model->reasoningShown;
    applyReasoning();
    emit reasoningToggled(this);
}

int ChatMassageItem::noteSpace() const
{
    // A growing answer has not ended yet, so it has no reason for stopping to show.
    return m_model && !m_live ? noteHeight(*m_model) : 0;
}

// What remains of the height after the thinking, note, error line and actions is the card's line,
// and the avatar is centred in it. A line of 135 with a side of 35 puts it 50 below the thinking.
QRect ChatMassageItem::avatarRect() const
{
    const int side = avatarSide(m_sender, m_isPrivate);
    const int above = reasoningSpace();
    const int lineHeight = height() - actionLineHeight - noteSpace() - failureSpace() - above;
    const int x = m_sender == 1 ? width() - side : 0;
    return QRect(x, above + (lineHeight - side) / 2, side, side);
}

QRect ChatMassageItem::cardRect() const
{
    const int side = avatarSide(m_sender, m_isPrivate);
    const int above = reasoningSpace();
    const int lineHeight = height() - actionLineHeight - noteSpace() - failureSpace() - above;
    const int cardWidth = width() - side - spacerWidth;
    // An answer's card starts after the spacer and ends where the avatar on the right begins; the
    // user's card starts after the avatar on the left and leaves the spacer free on the right.
    const int x = m_sender == 1 ? spacerWidth : side;
    return QRect(x, above, cardWidth, lineHeight).adjusted(cardMargin, cardMargin, -cardMargin, -cardMargin);
}

void ChatMassageItem::place()
{
    const QRect card = cardRect();
    m_textView->setGeometry(card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding));
    if (m_reasoning->isVisible())
        m_reasoning->setGeometry(card.left(), cardMargin, card.width(), reasoningSpace() - cardMargin);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get below it.
    m_note->setGeometry(card.left() + cardPadding, card.bottom() + cardMargin + 1, card.width() - 2 * cardPadding,
                        noteLineHeight);
    // Shortened again from the accessible name, which holds the whole text; starting from the
    // shown text would keep an old cut after the row grows wider.
    m_note->setText(m_note->fontMetrics().elidedText(m_note->accessibleName(), Qt::ElideRight, m_note->width()));
    if (showsFailure()) {
        // Below a card the error line comes after the margin and the note, if there is one.
        // Without a card it is centred in the space the card would have taken.
        const int top = showsCard() ? card.bottom() + 1 + cardMargin + noteSpace()
                                    : card.top() + std::max(0, (card.height() - failureLineHeight()) / 2);
        m_failure->setGeometry(card.left(), top, card.width(), failureLineHeight());
    }

    // The action line follows the interface's reading direction; the read-aloud pair is always left to right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // One width serves for all the action buttons, as they are all built with the same icon size.
    const int side = m_readAloud->width();
    const int top = height() - actionLineHeight + actionPadding;
    const int start = actionInset;
    const int end = width() - actionInset;
    auto atStart = [&](int offset) { return rtl ? end - offset - side : start + offset; };
    auto atEnd = [&](int offset) { return rtl ? start + offset : end - offset - side; };
    if (rtl) {
        // Mirroring with atStart() would swap the pair. With a side of 30 and a gap of 4, play
        // goes to end - 64 and stop to end - 30, so play stays on the left.
        m_readAloud->move(end - 2 * side - actionGap, top);
        m_stopReading->move(end - side, top);
    } else {
        m_readAloud->move(atStart(0), top);
        m_stopReading->move(atStart(side + actionGap), top);
    }
    // Reading order at the end: copy, then direction.
    m_direction->move(atEnd(0), top);
    m_copy->move(atEnd(side), top);
    m_putBack->move(atEnd(0), top);
}

void ChatMassageItem::resizeEvent(QResizeEvent *)
{
    place();
}

void ChatMassageItem::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A long answer's card is far taller than the view, and its whole outline would be rasterised for
    // each frame: only the part that can show is drawn, cut well beyond the painted area so that
    // neither its corners nor its shadow show at the cuts.
    const int beyond = 32;
    const QRect painted = event->rect().adjusted(0, -beyond, 0, beyond);
    QRect card = cardRect();
    // For a card from 0 to 9999 and a repaint of 2000 to 2599, only 1968 to 2631 is drawn. The
    // distance of 32 must stay larger than the shadow's reach and the corner radius.
    card.setTop(std::max(card.top(), painted.top()));
    card.setBottom(std::min(card.bottom(), painted.bottom()));
    if (showsCard()) {
        paintShadow(p, card);
        p.setBrush(cardColor);
        p.setPen(m_textView->hasFocus() ? QPen(accent, 1.5) : Qt::NoPen);
        // The half pixel inset puts the focus ring's line on pixel centres and keeps it within the
        // card's rectangle.
        p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    }

    const QRect avatar = avatarRect();
    // Only the private assistant's picture is stretched to fill its square.
    const bool keepAspect = !(m_sender == 1 && m_isPrivate);
    const QPixmap pixmap = avatarPixmap(avatarPath(m_sender, m_isPrivate), avatar.size(), keepAspect, devicePixelRatioF());
    if (!pixmap.isNull()) {
        QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
        // A picture that keeps its proportions can be narrower or lower than the square, so it is
        // centred there.
        target.moveCenter(avatar.center());
        p.drawPixmap(target, pixmap);
    }
}

bool ChatMassageItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed and goes on to the text view as usual.
    return QWidget::eventFilter(watched, event);
}

// Texts are fetched again when the language changes, and the buttons are placed again when the
// reading direction does.
void ChatMassageItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    QWidget::changeEvent(event);
}

void ChatMassageItem::applyTexts()
{
    const AppLocalizations &t = m_scope.langKey();
    m_readAloud->setLabel(t.readText());
    m_stopReading->setLabel(t.stopReading());
    m_copy->setLabel(t.copyText());
    m_direction->setLabel(t.changeReadingDirection());
    m_putBack->setLabel(t.editAgain());
    m_failure->setLabels(t.answerFailed(), t.retryQuestion(), t.retryQuestionHint());
    m_reasoning->setLabels(t.thoughtForSeconds(), t.stillThinking(), t.showReasoning(), t.hideReasoning(),
                           t.assistantReasoning());
    m_textView->setAccessibleName(m_sender == 1 ? t.assistantAnswer() : t.yourMessage());
    m_textView->setCodeCopyLabel(t.copyCode());
    applyNote();
}

// The note says why an answer stopped short; its whole text is its name for screen readers, even
// when a narrow row shows it cut.
void ChatMassageItem::applyNote()
{
    // A note space above 0 also proves that there is a stored model, so the pointer can be
    // followed here.
    const AnswerEnd end = noteSpace() > 0 ? m_model->end : AnswerEnd::whole;
    const AppLocalizations &t = m_scope.langKey();
    const QString text = end == AnswerEnd::lengthLimit ? t.answerCutAtLengthLimit()
                         : end == AnswerEnd::filtered  ? t.answerFilteredByService()
                                                       : QString();
    m_note->setAccessibleName(text);
    m_note->setText(m_note->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, m_note->width())));
    m_note->setVisible(!text.isEmpty());
}

// Copies the document's whole text whatever is selected; the confirmation is sent as a chat event.
void ChatMassageItem::copyText()
{
    QApplication::clipboard()->setText(text());
    m_chat.add(AddErrorMassage{m_scope.langKey().textCopied()});
}

void ChatMassageItem::toggleDirection()
{
    if (!m_document)
        return;
    const Qt::LayoutDirection flipped =
        m_document->direction() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    if (m_model) {
        // The first click has no stored choice to flip, so it takes the opposite of the estimate:
        // a text judged right-to-left becomes left-to-right. Later clicks flip the document's
        // current direction.
        if (!m_model->textDirection)
            m_model->textDirection = m_document->estimatesRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft;
        else
            m_model->textDirection = flipped;
        m_document->setDirection(*m_model->textDirection);
    } else {
        // A growing answer has no model to remember the choice, so it is held by the document
        // alone.
        m_document->setDirection(flipped);
    }
    m_direction->setMirrored(textDirection() == Qt::RightToLeft);
    m_textView->refresh();
    // Sent after the model and the document agree, so a listener reads the new direction.
    emit directionToggled(this);
}

// Does nothing while the chat state has no text controller. The stored content is preferred to the
// document's text.
void ChatMassageItem::putBack()
{
    if (TextEditingController *controller = m_chat.state().textController)
        controller->setText(m_model ? m_model->content : text());
}
