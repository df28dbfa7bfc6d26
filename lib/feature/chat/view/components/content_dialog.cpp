/*
 * Shows a modal form with one field for each entry of the state's matchesPrompt and hands the
 * filled values back to the chat. The constructor pairs each entry with a shared
 * TextEditingController, which the field updates as the user types or picks; Done sends these
 * controllers as an event and Cancel sends another. Neither button closes the form by itself:
 * reject() and closeEvent() refuse until closeForm() is called. The form opens at an estimated
 * height, which measure() corrects once after it has been shown.
 */
#include "content_dialog.h"

#include "app_scope.h"
#include "chat_events.h"
#include "chat_icons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor accent{0xFFFBA919};
const QColor panel{0xFF252626};

// The open list marks the entry equal to the current value with a grey rounded background.
class LanguageDelegate : public QStyledItemDelegate {
public:
    LanguageDelegate(std::shared_ptr<TextEditingController> value, QObject *parent)
        : QStyledItemDelegate(parent), m_value(std::move(value))
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // UserRole holds the fixed English name that the value also uses; the displayed text is
        // translated and might not match.
        const bool current = index.data(Qt::UserRole).toString() == m_value->text();
        const bool hovered = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
        if (current || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(current ? QColor(0xFF616161) : QColor(255, 255, 255, 30));
            painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 8, 8);
        }
        painter->setPen(Qt::white);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(14, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeading,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 36));
    }

private:
    std::shared_ptr<TextEditingController> m_value;
};

// A free-text field whose hint may take up to three lines.
class HintedEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    int hintLines = 1;
    QSize sizeHint() const override
    {
        // The 2 * 8 stands for the document margin that buildTextField() sets above and below the
        // text, so the two have to change together. With a line spacing of 17, a two-line hint
        // gives 34 + 16 + 4 = 54.
        const int line = fontMetrics().lineSpacing();
        return {200, line * std::clamp(hintLines, 1, 3) + 2 * 8 + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

int wrappedLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The next line starts where this one ends, so the width has to be set before another line
        // is created.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QPushButton *actionButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(120, 35);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #121212; color: white; border: none; border-radius: 4px; font-size: 15px; }"
        "QPushButton:hover { background: #2D2D2D; }"
        "QPushButton:pressed { background: #3A3A3A; }"
        "QPushButton:focus { border: 2px solid #FBA919; }"));
    return button;
}

} // namespace

// The fields count for between 120 and 500 pixels and the rest for a fixed 140: a total of 60
// gives 260, 300 gives 440, and 900 gives 640 with the list scrolling.
int ContentDialog::heightFor(int fieldsHeight)
{
    return std::min(500, std::max(fieldsHeight, 120)) + 140;
}

// Takes the text before the first "=": "Topic=Travel" gives "Topic". Text without "=" comes back
// whole, from exampleOf() too.
QString ContentDialog::labelOf(const QString &inner)
{
    return inner.section(QLatin1Char('='), 0, 0);
}

// Takes the text after the last "=", so "Topic=a=b" gives "b" and the middle part appears in
// neither half. "Topic=" gives an empty example.
QString ContentDialog::exampleOf(const QString &inner)
{
    return inner.section(QLatin1Char('='), -1, -1);
}

// Pairs the translated name that is shown with the English name that is stored. The stored names
// do not depend on the app's language, and presets are matched against them.
QList<QPair<QString, QString>> ContentDialog::languages(const AppScope &scope)
{
    const AppLocalizations &t = scope.langKey();
    return {{t.languageOptionArabic(), QStringLiteral("Arabic")},   {t.languageOptionEnglish(), QStringLiteral("English")},
            {t.languageOptionChinese(), QStringLiteral("Chinese")}, {t.languageOptionFrench(), QStringLiteral("French")},
            {t.languageOptionSpanish(), QStringLiteral("Spanish")}, {t.languageOptionGerman(), QStringLiteral("German")},
            {t.languageOptionTurkish(), QStringLiteral("Turkish")}, {t.languageOptionRussian(), QStringLiteral("Russian")},
            {t.languageOptionUrdu(), QStringLiteral("Urdu")},       {t.languageOptionHindi(), QStringLiteral("Hindi")}};
}

ContentDialog::ContentDialog(ChatEvents &chat, AppScope &scope, const ChatState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_chat(chat), m_scope(scope),
      m_matches(state.matchesPrompt), m_title(new QLabel(this)), m_scroll(new QScrollArea(this)),
      m_cancel(actionButton(QString(), this)), m_done(actionButton(QString(), this))
{
    setObjectName(QStringLiteral("contentDialog"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *line = new QWidget(this);
    line->setFixedHeight(2);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, accent);
    line->setPalette(linePalette);
    layout->addWidget(line);

    m_title->setObjectName(QStringLiteral("formTitle"));
    m_title->setText(state.endPointPath);
    setAccessibleName(state.endPointPath);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFixedSize(formWidth, titleHeight);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("QLabel#formTitle { background: #FBA919; color: #121212; font-size: 16px; }"));
    layout->addWidget(m_title);

    auto *content = new QWidget;
    m_fieldLayout = new QVBoxLayout(content);
    m_fieldLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldLayout->setSpacing(8);
    for (const MatchPrompt &match : std::as_const(m_matches)) {
        auto value = std::make_shared<TextEditingController>();
        // Controllers and fields are appended in the order of the matches, so one index means the
        // same entry in all three lists.
        m_controllers.append(value);
        QWidget *field = match.type == TypeWidgetDialogIntroPage::dropDownLang ? buildLanguageField(match, value)
                                                                               : buildTextField(match, value);
        m_fields.append(field);
        m_fieldLayout->addWidget(field);
    }
    m_fieldLayout->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("formFields"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // the fields take the focus; the list follows it
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the fill on by itself and would hide the dialog's own
    // panel colour.
    content->setAutoFillBackground(false);
    content->setObjectName(QStringLiteral("formFieldsContent"));
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#formFields { background: transparent; }"
        "QScrollBar:vertical { background: #252626; width: 10px; }"
        "QScrollBar::handle:vertical { background: #5a5a5a; border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    layout->addWidget(m_scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    for (QPushButton *button : {m_cancel, m_done}) {
        auto *margin = new QVBoxLayout;
        margin->setContentsMargins(8, 8, 8, 8);
        margin->addWidget(button);
        buttons->addLayout(margin);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_chat.add(CancelDialog{}); });
    connect(m_done, &QPushButton::clicked, this, [this] { m_chat.add(DoneFillDialog{m_controllers}); });

    applyTexts();
    // A first guess that gives the form a size before its fields have been styled and shown;
    // measure() replaces it.
    setFixedSize(formWidth, heightFor(estimatePerField * int(m_matches.size())));
    orderKeyboardFocus();
}

// The buttons exist before the fields: without this, Tab would visit Cancel and Done first.
void ContentDialog::orderKeyboardFocus()
{
    QWidget *previous = nullptr;
    QList<QWidget *> order = m_fields;
    order.append({m_cancel, m_done});
    // Links neighbours pair by pair: two fields give field 1, field 2, Cancel, Done. The field
    // boxes pass the focus on to their input through a focus proxy.
    for (QWidget *next : std::as_const(order)) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
}

ContentDialog::~ContentDialog()
{
    // Drops only the dialog's own references. The child widgets are destroyed later, and their
    // handlers and the list delegate hold the shared values themselves.
    m_controllers.clear();
    m_fields.clear();
}

QWidget *ContentDialog::buildTextField(const MatchPrompt &match, const std::shared_ptr<TextEditingController> &value)
{
    const QString label = labelOf(match.text);
    const QString example = exampleOf(match.text);
    // The value starts as the example while the input shows it only as a hint, so pressing Done
    // without typing still delivers the example.
    if (value->text().trimmed().isEmpty())
        value->setText(example.trimmed());

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("formTextField"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(fieldMargin, fieldMargin, fieldMargin, fieldMargin);
    column->setSpacing(4);
    auto *caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setStyleSheet(QStringLiteral("QLabel#fieldLabel { color: #FBA919; font-size: 13px; }"));
    caption->setWordWrap(true);
    auto *edit = new HintedEdit(box);
    edit->setObjectName(QStringLiteral("fieldInput"));
    edit->setAccessibleName(label);
    // Otherwise Tab would insert a tab character instead of moving on to the next field.
    edit->setTabChangesFocus(true);
    box->setFocusProxy(edit);
    edit->document()->setDocumentMargin(8);
    edit->setStyleSheet(QStringLiteral(
        "QPlainTextEdit#fieldInput { background: #1B1B1B; color: white; border: none;"
        " border-bottom: 1px solid #8a8a8a; font-size: 14px; }"
        "QPlainTextEdit#fieldInput:focus { border-bottom: 2px solid #FBA919; }"));
    QPalette pal = edit->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(0xFFA0A0A0));
    edit->setPalette(pal);
    const QString hint = m_scope.langKey().exampleHint(example);
    edit->setPlaceholderText(hint);
    // The style sheet's font may not be applied yet, so its 14 pixels are set by hand for
    // measuring. The two sizes have to stay equal.
    QFont hintFont = edit->font();
    hintFont.setPixelSize(14);
    // The usable width is the form less both field margins, 16 for the two document margins of 8,
    // and a further 14. A hint that wraps to five lines is stored as 5, and sizeHint() caps it at
    // 3.
    edit->hintLines = wrappedLines(hint, hintFont, formWidth - 2 * fieldMargin - 16 - 14);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caption->setBuddy(edit);
    // The handler keeps its own share of the value, and naming edit as the context ends the
    // connection together with the widget.
    connect(edit, &QPlainTextEdit::textChanged, edit, [edit, value, inner = match.text] {
        const QString input = edit->toPlainText().trimmed();
        value->setText(input.isEmpty() ? inner : input);
    });
    column->addWidget(caption);
    column->addWidget(edit);
    return box;
}

QWidget *ContentDialog::buildLanguageField(const MatchPrompt &match, const std::shared_ptr<TextEditingController> &value)
{
    // Set before the list is filled, since the initial selection is looked up from this value.
    if (value->text().isEmpty())
        value->setText(exampleOf(match.text).trimmed());
    const QString label = labelOf(match.text);

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("formLanguageField"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(fieldMargin, fieldMargin, fieldMargin, fieldMargin);
    column->setSpacing(4);
    auto *caption = new QLabel(label.trimmed(), box);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setStyleSheet(QStringLiteral("QLabel#fieldLabel { color: #FBA919; font-size: 13px; }"));
    caption->setWordWrap(true);
    auto *combo = new QComboBox(box);
    box->setFocusProxy(combo);
    combo->setObjectName(QStringLiteral("languageDropDown"));
    combo->setAccessibleName(label.trimmed());
    combo->setCursor(Qt::PointingHandCursor);
    // setItemDelegate() takes no ownership, so the combo is made the delegate's parent.
    combo->setItemDelegate(new LanguageDelegate(value, combo));
    combo->setStyleSheet(QStringLiteral(
        "QComboBox#languageDropDown { background: #1B1B1B; color: white; border: none;"
        " border-bottom: 1px solid #8a8a8a; padding: 6px 10px; font-size: 14px; min-height: 24px; }"
        "QComboBox#languageDropDown:focus { border-bottom: 2px solid #FBA919; }"
        "QComboBox#languageDropDown::drop-down { border: none; width: 28px; }"
        "QComboBox#languageDropDown QAbstractItemView { background: #2D2D2D; color: white; border: none;"
        " outline: none; }"));
    // The first entry added becomes current by itself, so the explicit selection below is needed
    // even when nothing matches and findData() gives -1.
    for (const auto &[shown, language] : languages(m_scope))
        combo->addItem(shown, language);
    // A preset that is none of the ten shows no selection and keeps its value.
    combo->setCurrentIndex(combo->findData(value->text()));
    // activated fires for the user's choice and not for setCurrentIndex(), so showing the preset
    // does not overwrite it.
    connect(combo, &QComboBox::activated, combo, [combo, value](int index) {
        const QString chosen = combo->itemData(index).toString();
        value->setText(chosen.isEmpty() ? QStringLiteral("English") : chosen);
        combo->update();
    });
    caption->setBuddy(combo);
    column->addWidget(caption);
    column->addWidget(combo);
    return box;
}

void ContentDialog::applyTexts()
{
    m_cancel->setText(m_scope.langKey().cancel());
    m_done->setText(m_scope.langKey().done());
}

void ContentDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A person can type into the first field straight away.
    if (!m_fields.isEmpty() && !focusWidget())
        m_fields.first()->setFocus(Qt::OtherFocusReason);
    // The zero timer waits until control returns to the event loop, so this show event is finished
    // before sizes are read.
    if (!m_measured)
        QTimer::singleShot(0, this, &ContentDialog::measure);
}

// After the first frame the fields' real height replaces the estimate, once.
void ContentDialog::measure()
{
    if (m_measured)
        return;
    m_measured = true;
    int total = 0;
    // The 8 repeats the layout's spacing. Two fields of 90 give 196, so the form becomes 336 high.
    for (QWidget *field : std::as_const(m_fields))
        total += field->sizeHint().height() + 8;
    m_measuredHeight = total;
    setFixedSize(formWidth, heightFor(total));
    // The new height shifts the form's centre, so it is placed over the parent's window again:
    // with that centre at y 500, a height of 336 puts the top at 333. Without a parent it stays
    // where it is.
    if (parentWidget()) {
        QRect area = parentWidget()->window()->geometry();
        move(area.center() - rect().center());
    }
}

// The window is translucent, so the panel colour has to be painted here, or what lies behind would
// show between the fields.
void ContentDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), panel);
}

void ContentDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the form.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog calls this for its usual ways of being dismissed, so the guard keeps the form open until
// closeForm() has set the flag.
void ContentDialog::reject()
{
    if (m_closing)
        QDialog::reject();
}

void ContentDialog::closeEvent(QCloseEvent *event)
{
    // Refuses a close that comes from the window system, such as Alt+F4, because the chat would
    // get no event telling it that the form is gone.
    if (!m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ContentDialog::closeForm()
{
    // Set first, so that the guards above let the closing through. The result is Accepted
    // whichever button was pressed, so it does not tell Done from Cancel.
    m_closing = true;
    done(QDialog::Accepted);
}

void ContentDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QDialog::changeEvent(event);
}
