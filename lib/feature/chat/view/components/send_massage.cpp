/*
 * Builds the box where a question is typed or spoken, and turns keys, clicks and held presses into
 * events for the chat. Typed text goes from MessageField through onFieldTextChanged to the shared
 * text controller; changes made there come back through onControllerText and
 * onControllerSelection, and m_syncing keeps one side's write from echoing. Key presses and
 * releases in the field pass through getEventKey first, which may correct the caret, add a line or
 * send. MicButton times a held press and reports it as record, move and stop events. The chat's
 * answer arrives in setState, which shows the recording bar over the field.
 */
#include "send_massage.h"

#include "app_scope.h"
#include "chat_icons.h"
#include "config/assets/app_assets.h"
#include "chat_events.h"
#include "feature/chat/model/on_screen_keyboard.h"
#include "feature/chat/model/right_to_left_estimate.h"
#include "feature/chat/view/record_wave.h"
#include "icons_tap.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

const QColor accent{0xFFFBA919};
const QColor recordingRed{0xFFED1B36};
constexpr int clearMarkSize = 18;

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The dark red panel of the recording bar.
class RecordPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF8D1717));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        const int side = 24;
        // The icon keeps 8 pixels from the edge where reading starts: in a panel 300 wide its left
        // side is at 8, or at 268 for a right-to-left layout.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - 8 - side : 8;
        paintChatIcon(p, ChatIcon::mic, QRectF(x, (height() - side) / 2.0, side, side), Qt::white);
    }
};

} // namespace

// Press and hold to record; while held, the pointer's travel is reported so the bin can catch it.
class MicButton : public IconsTap {
public:
    // A press must last 500 milliseconds to start a recording. Until then it may drift by 18
    // pixels, across and down added together: 10 and 8 still hold, 10 and 9 cancel it.
    static constexpr int longPressMs = 500;
    static constexpr int slop = 18;

    MicButton(ChatEvents &chat, const QString &tooltip, QWidget *parent)
        : IconsTap(ChatIcon::mic, {}, Qt::white, tooltip, parent), m_chat(chat)
    {
        setToolTip(tooltip);
        setCursor(Qt::PointingHandCursor);
        m_longPress.setSingleShot(true);
        m_longPress.setInterval(longPressMs);
        connect(&m_longPress, &QTimer::timeout, this, [this] { startLongPress(); });
        if (ComponentKey *key = chat.state().recordButtonKey) {
            // The chat can ask for the button's bounds, in window coordinates, through this
            // callback. The QPointer turns the answer into an empty rectangle once the button is
            // gone.
            key->attach([self = QPointer<MicButton>(this)]() -> QRectF {
                if (!self)
                    return {};
                return QRectF(self->mapTo(self->window(), QPoint(0, 0)), QSizeF(self->size()));
            });
        }
    }
    ~MicButton() override
    {
        if (ComponentKey *key = m_chat.state().recordButtonKey)
            key->detach();
    }

    void setRecording(bool recording)
    {
        setColor(recording ? recordingRed : QColor(Qt::white));
        // The pointer is hidden while recording.
        setCursor(recording ? Qt::BlankCursor : Qt::PointingHandCursor);
    }
    bool isPressing() const { return m_pressed; }
    bool isLongPress() const { return m_long; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            press(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override { move(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            release();
    }
    // Held Space works as a held press, for the keyboard.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space) {
            // A held key sends repeated presses. Only the first may count, since each call to
            // press() restarts the timer and the long press would never be reached.
            if (!event->isAutoRepeat())
                press(rect().center());
            return;
        }
        IconsTap::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space) {
            if (!event->isAutoRepeat())
                release();
            return;
        }
        IconsTap::keyReleaseEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // Once focus is lost, the release of Space goes to another widget, so the press is ended
        // here or the recording would run on.
        if (m_pressed)
            release();
        IconsTap::focusOutEvent(event);
    }

private:
    void press(QPoint at)
    {
        m_pressAt = at;
        m_pressed = true;
        m_long = false;
        m_longPress.start();
        setDown(true);
    }
    void startLongPress()
    {
        m_long = true;
        // The event tells the chat whether the field had focus when recording began; without a
        // focus node it says false.
        const FocusNode *focus = m_chat.state().focusNode;
        m_chat.add(RecordAudio{focus && focus->hasFocus()});
    }
    void move(QPoint at)
    {
        if (!m_pressed)
            return;
        if (!m_long) {
            if ((at - m_pressAt).manhattanLength() > slop)
                cancel();
            return;
        }
        // What is reported is where the button's corner would be if it had travelled with the
        // pointer. With the corner at 300, 600 and the pointer 100 pixels left of where it was
        // pressed, the chat gets 200, 600.
        const QPoint corner = mapTo(window(), QPoint(0, 0));
        m_chat.add(AddOffsetToStream{QPointF(corner + (at - m_pressAt))});
    }
    // Lifted or lost before the press counted as long.
    void cancel()
    {
        // Stopping the timer comes first, so a press that is over cannot still turn into a
        // recording.
        m_longPress.stop();
        m_pressed = false;
        setDown(false);
        m_chat.add(StopRecord{});
    }
    void release()
    {
        if (!m_pressed)
            return;
        if (!m_long) {
            cancel();
            return;
        }
        m_pressed = false;
        m_long = false;
        setDown(false);
        // The long press ends, then the pointer is released: both stop the recording.
        m_chat.add(StopRecord{});
        m_chat.add(StopRecord{});
    }

    ChatEvents &m_chat;
    QTimer m_longPress;
    QPoint m_pressAt;
    // m_pressed lasts from press to release or cancel; m_long is set only when the timer fires. A
    // release with m_long still false goes to cancel() instead.
    bool m_pressed = false;
    bool m_long = false;
};

MessageField::MessageField(QWidget *parent)
    : QPlainTextEdit(parent), m_clear(new ChatIconButton(ChatIcon::close, Qt::black, clearMarkSize, this))
{
    setObjectName(QStringLiteral("messageField"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(8);
    setStyleSheet(QStringLiteral("QPlainTextEdit#messageField { background: white; color: black; border: none;"
                                 " border-radius: 4px; selection-background-color: rgba(251,169,25,140);"
                                 " selection-color: black; }"));
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, QColor(0xFF9E9E9E));
    setPalette(pal);
    m_blink.setInterval(530);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        viewport()->update();
    });
    // A moved caret is shown at once and the blink interval starts afresh, so the caret stays
    // solid while someone types.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        m_caretOn = true;
        if (hasFocus())
            m_blink.start();
        viewport()->update();
    });
}

void MessageField::setTextDirection(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (direction == m_direction && alignment == m_alignment)
        return;
    m_direction = direction;
    m_alignment = alignment;
    // The hint and the scroll bar follow the field's own direction, not the interface's.
    setLayoutDirection(direction);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    // Qt swaps left and right in right-to-left text unless the alignment is marked absolute. Here
    // the caller has already chosen the real side.
    option.setAlignment(alignment | Qt::AlignAbsolute);
    document()->setDefaultTextOption(option);
    placeClearMark();
    viewport()->update();
}

void MessageField::placeClearMark()
{
    const int side = m_clear->width();
    const int space = side + 6;
    // The clear mark sits at the end of the field in the field's own reading direction.
    const bool atLeft = m_direction == Qt::RightToLeft;
    // The viewport gives up the mark's width plus 6 pixels, so text never runs beneath it. In a
    // field 300 wide, a mark 18 wide takes 24 pixels and sits at 279, or at 3 on the left.
    setViewportMargins(atLeft ? space : 0, 0, atLeft ? 0 : space, 0);
    const int x = atLeft ? 3 : width() - side - 3;
    m_clear->move(x, (height() - side) / 2);
}

void MessageField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeClearMark();
}

void MessageField::keyPressEvent(QKeyEvent *event)
{
    bool consumed = false;
    // The slot answers through a pointer to this local variable, so the connection must stay
    // direct; a queued one would write after the function has returned. A consumed key goes no
    // further.
    emit keyEvent(event, &consumed);
    if (consumed)
        return;
    if (isEnterKey(event->key())) {
        // A single line never breaks; with more lines Enter and Shift+Enter start a new line.
        if (m_lines > 1)
            insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessageField::keyReleaseEvent(QKeyEvent *event)
{
    bool consumed = false;
    emit keyEvent(event, &consumed);
    if (!consumed)
        QPlainTextEdit::keyReleaseEvent(event);
}

void MessageField::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QPlainTextEdit::mousePressEvent(event);
}

void MessageField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    m_caretOn = true;
    m_blink.start();
}

void MessageField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

bool MessageField::event(QEvent *event)
{
    // Shift+Tab and Tab move focus; Enter must reach keyPressEvent even as a shortcut candidate.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEnterKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void MessageField::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus() || !m_caretOn)
        return;
    // The caret in the accent colour, drawn over the toolkit's own.
    QPainter p(viewport());
    // The rectangle is made 2 pixels wide and shifted by 1, so it straddles the caret position.
    QRect caret = cursorRect();
    caret.setWidth(2);
    caret.translate(-1, 0);
    p.fillRect(caret, accent);
}

// One line, or any smaller number, gives 65 pixels and each further line adds 15: 3 lines give 95
// and 7 give 155. From 8 on the box stays at 160 and the field scrolls.
int SendMassageChatGPT::heightForLines(int lines)
{
    if (lines >= 8)
        return 160;
    return 65 + (std::max(1, lines) - 1) * 15;
}

// The field's signals are connected before the controller's text is loaded, so the first fill
// takes the same path as later changes. buildRecordingBar must come before applyTexts, which
// writes to the bar's labels. The controller and the focus node may each be null, and the box then
// works without them.
SendMassageChatGPT::SendMassageChatGPT(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QWidget(parent), m_chat(chat), m_scope(scope), m_controller(chat.state().textController),
      m_field(new MessageField(this)), m_mic(new MicButton(chat, scope.langKey().startRecording(), this)),
      m_keyboard(new IconsTap(ChatIcon::keyboard, [] { OnScreenKeyboard::start(); }, Qt::white,
                              scope.langKey().showKeyboard(), this)),
      m_send(new IconsTap(ChatIcon::send, [this] { m_chat.add(SendMassage{}); }, accent, scope.langKey().send(), this))
{
    setObjectName(QStringLiteral("sendMassage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The mode does not change while the screen is shown: the private buttons are decided once.
    if (chat.state().isPrivate) {
        const AppImage images;
        m_book = new IconsTap(images.bookSvg, [this] { m_chat.add(TapBookPrivate{}); }, Qt::white,
                              scope.langKey().sourceArticle(), this);
        m_question = new IconsTap(images.generateQuestionSvg, [this] { m_chat.add(GenerateQuestionInPrivate{}); },
                                  Qt::white, scope.langKey().generateQuestion(), this);
        m_book->setObjectName(QStringLiteral("bookButton"));
        m_question->setObjectName(QStringLiteral("questionButton"));
        row->addWidget(m_book);
        row->addWidget(m_question);
    }
    auto *fieldSlot = new QVBoxLayout;
    fieldSlot->setContentsMargins(IconsTap::sideSpace, fieldMargin, IconsTap::sideSpace, fieldMargin);
    fieldSlot->addWidget(m_field);
    row->addLayout(fieldSlot, 1);
    row->addWidget(m_mic);
    row->addWidget(m_keyboard);
    row->addWidget(m_send);
    m_mic->setObjectName(QStringLiteral("micButton"));
    m_keyboard->setObjectName(QStringLiteral("keyboardButton"));
    m_send->setObjectName(QStringLiteral("sendButton"));
    // Where no on-screen keyboard is installed the button would do nothing.
    m_keyboard->setVisible(!OnScreenKeyboard::program().isEmpty());

    QFont f = m_field->font();
    f.setPixelSize(15);
    m_field->setFont(f);
    connect(m_field, &MessageField::keyEvent, this, [this](QKeyEvent *event, bool *consumed) {
        *consumed = getEventKey(event);
    });
    connect(m_field, &MessageField::clicked, this, [this] { m_chat.add(CanceledAutoSend{}); });
    connect(m_field, &QPlainTextEdit::textChanged, this, &SendMassageChatGPT::onFieldTextChanged);
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, &SendMassageChatGPT::onFieldCursor);
    connect(m_field->clearMark(), &QAbstractButton::clicked, this, [this] {
        clearField();
        setMaxLines(1);
    });
    if (m_controller) {
        connect(m_controller, &TextEditingController::textChanged, this, &SendMassageChatGPT::onControllerText);
        connect(m_controller, &TextEditingController::selectionChanged, this,
                &SendMassageChatGPT::onControllerSelection);
        onControllerText(m_controller->text());
    }
    if (FocusNode *focus = chat.state().focusNode) {
        connect(focus, &FocusNode::focusRequested, m_field, [this] { m_field->setFocus(Qt::OtherFocusReason); });
        // Focus is watched for the whole application and copied to the node at each change. The
        // QPointer covers a node that is destroyed before this box.
        connect(qApp, &QApplication::focusChanged, this, [this, focus = QPointer<FocusNode>(focus)] {
            if (focus)
                focus->setHasFocus(m_field->hasFocus());
        });
    }
    buildRecordingBar();
    applyTexts();
    setMaxLines(1);
    applyDirection();
}

SendMassageChatGPT::~SendMassageChatGPT()
{
    // Children lose focus while the base class tears them down; this object is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The handler above is disconnected by now, so the node is told directly that the field has no
    // focus.
    if (FocusNode *focus = m_chat.state().focusNode)
        focus->setHasFocus(false);
}

IconsTap *SendMassageChatGPT::micButton() const
{
    return m_mic;
}

void SendMassageChatGPT::buildRecordingBar()
{
    m_recordingBar = new QWidget(this);
    m_recordingBar->setObjectName(QStringLiteral("recordingBar"));
    m_recordingBar->setAttribute(Qt::WA_StyledBackground);
    m_recordingBar->setStyleSheet(QStringLiteral("QWidget#recordingBar { background: #121212; }"));
    auto *row = new QHBoxLayout(m_recordingBar);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(10);
    m_time = new QLabel(QStringLiteral("0:00"), m_recordingBar);
    m_time->setObjectName(QStringLiteral("timeRecord"));
    m_limit = new QLabel(m_recordingBar);
    m_limit->setObjectName(QStringLiteral("recordLimit"));
    for (QLabel *label : {m_time, m_limit}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(pal);
    }
    m_panel = new RecordPanel(m_recordingBar);
    m_panel->setObjectName(QStringLiteral("recordPanel"));
    auto *inside = new QHBoxLayout(m_panel);
    // The left margin leaves room for the icon that RecordPanel paints: 8 before it, 24 for it and
    // 8 after.
    inside->setContentsMargins(8 + 24 + 8, 8, 8, 8);
    m_wave = new MusicVisualizer(m_waveColors, m_waveDurations, 0, QEasingCurve(QEasingCurve::InQuad), m_panel);
    inside->addWidget(m_wave, 1);
    // The status label is in no layout; placeRecordingBar centres it over the wave by hand.
    m_status = new QLabel(m_panel);
    m_status->setObjectName(QStringLiteral("recordStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setAutoFillBackground(true);
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0xFFA52D24));
    m_status->setPalette(pal);
    row->addWidget(m_time);
    row->addWidget(m_panel, 1);
    row->addWidget(m_limit);
    m_recordingBar->hide();
}

// Runs once at construction and again when the language or font changes. It reads
// m_isPrepareAudio, so a change in the middle of a recording keeps the right status text.
void SendMassageChatGPT::applyTexts()
{
    const AppLocalizations &t = m_scope.langKey();
    m_field->setPlaceholderText(t.howCanIHelpYou());
    m_field->setAccessibleName(t.messageField());
    m_field->clearMark()->setLabel(t.clearText());
    m_mic->setTooltipText(t.startRecording());
    m_mic->setToolTip(t.startRecording());
    m_keyboard->setTooltipText(t.showKeyboard());
    m_send->setTooltipText(t.send());
    // Both private buttons are created together, so one check covers the two.
    if (m_book) {
        m_book->setTooltipText(t.sourceArticle());
        m_question->setTooltipText(t.generateQuestion());
    }
    m_limit->setText(t.recordingTimeLimit());
    m_status->setText(m_isPrepareAudio ? t.preparing() : t.recording());
    QFont big = font();
    big.setPixelSize(17);
    m_time->setFont(big);
    m_limit->setFont(big);
    QFont status = font();
    status.setPixelSize(16);
    m_status->setFont(status);
}

void SendMassageChatGPT::setState(const ChatState &state)
{
    // The comparison must come before the fields are overwritten. It limits the work on the bar to
    // real changes, while the time label may change with each state.
    const bool recordChanged = state.isRecordAudio != m_isRecordAudio || state.isPrepareAudio != m_isPrepareAudio;
    m_isRecordAudio = state.isRecordAudio;
    m_isPrepareAudio = state.isPrepareAudio;
    m_mic->setRecording(state.isRecordAudio);
    if (m_time->text() != state.timeRecord)
        m_time->setText(state.timeRecord);
    if (recordChanged) {
        const AppLocalizations &t = m_scope.langKey();
        m_status->setText(state.isPrepareAudio ? t.preparing() : t.recording());
        const bool shown = state.isRecordAudio || state.isPrepareAudio;
        if (shown) {
            // Placed before showing, so the bar does not appear at an old position, and again
            // afterwards, because showing it brings its inner layout up to date and the status
            // label is centred on the wave's geometry.
            placeRecordingBar();
            m_recordingBar->raise();
        }
        m_recordingBar->setVisible(shown);
        placeRecordingBar();
    }
}

void SendMassageChatGPT::placeRecordingBar()
{
    if (!m_recordingBar)
        return;
    // Over the field, the full height of the box.
    const QRect field = m_field->geometry();
    // The field has sideSpace free on either side, so the bar is widened by that much both ways
    // and fills the whole column between the buttons.
    m_recordingBar->setGeometry(field.x() - IconsTap::sideSpace, 0, field.width() + 2 * IconsTap::sideSpace, height());
    // One bar for each 15 pixels of window width: 900 pixels give 60.
    m_wave->setBarCount(window()->width() / 15);
    // The patch stays 6 pixels shorter than the panel, up to 80: a panel 59 high gives 53, one 154
    // high gives 80.
    const int patchHeight = std::min(80, m_panel->height() - 6);
    const QRect wave = m_wave->geometry();
    const int w = m_status->sizeHint().width() + 12;
    m_status->setGeometry(wave.x() + (wave.width() - w) / 2, (m_panel->height() - patchHeight) / 2, w, patchHeight);
    m_status->raise();
}

void SendMassageChatGPT::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRecordingBar();
}

void SendMassageChatGPT::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show takes the focus; later ones leave it where the user put it.
    if (!m_focusAsked) {
        m_focusAsked = true;
        m_field->setFocus(Qt::OtherFocusReason);
    }
    placeRecordingBar();
}

void SendMassageChatGPT::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        applyTexts();
    QWidget::changeEvent(event);
}

// Sets the line count that the box and the field must share: getEventKey compares with it, the
// field accepts line breaks only above 1, and the fixed height follows from it. The field's
// minimum height is the box less the margins above and below.
void SendMassageChatGPT::setMaxLines(int lines)
{
    m_maxLinesTextField = lines;
    m_field->setLines(lines);
    const int h = heightForLines(lines);
    setFixedHeight(h);
    m_field->setMinimumHeight(h - 2 * fieldMargin);
}

void SendMassageChatGPT::getTextAlign(const QString &text)
{
    const Qt::Alignment align = RightToLeftEstimate::isRightToLeft(text) ? Qt::AlignRight : Qt::AlignLeft;
    // Most keystrokes leave the text on the same side, and the field's options are then not
    // touched.
    if (align == m_textAlign)
        return;
    m_textAlign = align;
    applyDirection();
}

void SendMassageChatGPT::applyDirection()
{
    const QString text = m_field->toPlainText().trimmed();
    const Qt::LayoutDirection direction = RightToLeftEstimate::isRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight;
    m_field->setTextDirection(direction, m_textAlign);
}

void SendMassageChatGPT::onFieldTextChanged()
{
    const QString text = m_field->toPlainText();
    // Writing to the controller makes it signal back, and m_syncing makes onControllerText ignore
    // that. The selection is copied after the text, because its offsets must fit the new text.
    if (!m_syncing && m_controller && m_controller->text() != text) {
        m_syncing = true;
        m_controller->setText(text);
        const QTextCursor c = m_field->textCursor();
        m_controller->setSelection(c.anchor(), c.position());
        m_syncing = false;
    }
    getTextAlign(text);
}

void SendMassageChatGPT::onFieldCursor()
{
    if (m_syncing || !m_controller)
        return;
    const QTextCursor c = m_field->textCursor();
    m_syncing = true;
    m_controller->setSelection(c.anchor(), c.position());
    m_syncing = false;
}

void SendMassageChatGPT::onControllerText(const QString &text)
{
    // Equal text is left alone, since setPlainText would throw away the caret and the undo
    // history. After a real change the caret goes to the end, and m_syncing keeps that move from
    // reaching the controller.
    if (m_syncing || text == m_field->toPlainText())
        return;
    m_syncing = true;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_syncing = false;
    getTextAlign(text);
}

void SendMassageChatGPT::onControllerSelection(int base, int extent)
{
    if (m_syncing)
        return;
    // -1 is "no caret": the field keeps its caret at the start.
    const int length = int(m_field->toPlainText().size());
    QTextCursor c = m_field->textCursor();
    m_syncing = true;
    // Offsets are clamped to the text: in 5 characters, 9 becomes 5 and -1 becomes 0. The second
    // call keeps the anchor, so differing offsets make a selection and equal ones a bare caret.
    c.setPosition(std::clamp(base, 0, length));
    c.setPosition(std::clamp(extent, 0, length), QTextCursor::KeepAnchor);
    m_field->setTextCursor(c);
    m_syncing = false;
}

void SendMassageChatGPT::clearField()
{
    if (m_controller)
        m_controller->clear();
    else
        m_field->clear();
}

// Sees each press and release before the field does; returning true keeps the event from the
// field. First it corrects the caret in right-to-left text, then it deals with Enter, which adds a
// line or sends.
bool SendMassageChatGPT::getEventKey(QKeyEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const int key = event->key();
    // A key that repeats sends releases while it is still down. Those are skipped, so the set
    // holds the keys really held.
    if (press)
        m_heldKeys.insert(key);
    else if (!event->isAutoRepeat())
        m_heldKeys.remove(key);
    if (!m_controller)
        return false;
    bool consumed = false;

    QString text = m_controller->text();
    // Only a bare caret is corrected: a selection, and every key with a modifier (copy, select to the
    // start, …), belong to the field's own editing.
    const bool bareCaret = m_controller->baseOffset() == m_controller->extentOffset();
    const Qt::KeyboardModifiers editing = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool modified = (event->modifiers() & editing) != Qt::NoModifier;
    if (bareCaret && !modified && RightToLeftEstimate::isRightToLeft(text)) {
        // The caret moves by characters in logical order; this puts it where the reader expects.
        const int s = m_controller->baseOffset();
        int selection = s;
        if (m_heldKeys.contains(Qt::Key_Right)) {
            // Two back here and one forward below make one step: from 5 to 3, then 4. From 1 or 0
            // the result is -1, and the step below is left out.
            selection = std::max(s - 2, -1);
        } else if (m_heldKeys.contains(Qt::Key_Left)) {
            // Two forward here and one back below: in 10 characters, from 5 to 7, then 6. If two
            // forward reaches the end, the text is trimmed and given one space: at the end of 5
            // letters it becomes 6 long, and the caret goes to 6, then back to 5.
            const int t = s + 2;
            if (t >= text.size())
                text = text.trimmed() + QLatin1Char(' ');
            selection = std::min(t, int(text.size()));
        }
        m_controller->setText(text);
        m_controller->setSelection(selection, selection);
        const bool arrow = key == Qt::Key_Right || key == Qt::Key_Left;
        // The arrow press is consumed, so the field does not move the caret a second time.
        if (press && arrow && event->modifiers() == Qt::NoModifier) {
            if (selection >= 0) {
                const int moved = std::clamp(selection + (key == Qt::Key_Right ? 1 : -1), 0, int(text.size()));
                m_controller->setSelection(moved, moved);
            }
            consumed = true;
        }
    }

    if (!isEnterKey(key))
        return consumed;
    if ((event->modifiers() & Qt::ShiftModifier) && m_field->hasFocus()) {
        // The count is raised before the press is handed back, because the field breaks a line
        // only when it is above 1. From one line the box grows from 65 to 80 pixels.
        setMaxLines(m_maxLinesTextField + 1);
        m_field->setFocus(Qt::OtherFocusReason);
        return !press;
    }
    text = m_controller->text();
    const int breaks = int(text.count(QLatin1Char('\n')));
    // Text without a break counts as 1, so a single line matches the starting count of 1 and is
    // sent. With a count of 4 and two breaks, k is 2: the press goes back to the field, which
    // starts a new line.
    const int k = breaks == 0 ? 1 : breaks;
    if (k != m_maxLinesTextField)
        return !press || consumed;
    // A send while the chat is busy is dropped by the chat: the question then stays in the box as typed.
    const bool busy = m_chat.state().isTyping || m_chat.state().isTypingFromStream;
    if (!busy)
        setMaxLines(1);
    // The event carries its own copy of the text, taken before clearField empties the box.
    m_chat.add(SendMassage{.content = text});
    if (!busy)
        clearField();
    m_field->setFocus(Qt::OtherFocusReason);
    return true;
}
