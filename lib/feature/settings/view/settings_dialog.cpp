/*
 * Builds the settings form and keeps it in step with a cubit that holds the state. Typing and
 * clicks go to the cubit; its stateChanged signal comes back to render, which sets texts,
 * visibility and model lists. The constructor lays out the widgets, connects them, fills the
 * fields from the initial state, renders once by hand and then asks for the model list. render
 * does not write to the server and key fields, so what is typed there stays. Saving is a coroutine
 * that closes the dialog on success and otherwise announces the trouble to screen readers.
 */
#include "settings_dialog.h"

#include "app_scope.h"
#include "feature/chat/model/failure_table.h"
#include "core/custom_text/app_text.h"
#include "feature/home/view/dialogs/dialog_text_button.h"
#include "feature/settings/bloc/settings_cubit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int accentInset = 40;
constexpr QSize titleBox{300, 50};
// The style sheets here spell the same amber as #FBA919, so a change of colour has to be made in
// each of them too.
const QColor accent{0xFFFBA919};

const QString fieldStyle = QStringLiteral(
    "QLineEdit, QComboBox { background: #1B1B1B; color: white; border: 1px solid #3A3A3A; border-radius: 4px;"
    " padding: 5px 8px; font-size: 14px; min-height: 22px; }"
    "QLineEdit:focus, QComboBox:focus { border: 2px solid #FBA919; }"
    "QComboBox::drop-down { border: none; width: 26px; }"
    "QComboBox QAbstractItemView { background: #2D2D2D; color: white; selection-background-color: #FBA919;"
    " selection-color: #121212; }");

// Makes a wrapped text line that starts hidden and so takes no room in its layout; whoever fills
// it has to show it, which is mostly render's task.
QLabel *line(QWidget *parent, const char *name, const QString &colour, int size = 13)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px;").arg(colour).arg(size));
    label->hide();
    return label;
}

QString originText(const AppLocalizations &t, ServiceOrigin origin)
{
    switch (origin) {
    case ServiceOrigin::standard:
        return t.settingsOriginDefault();
    case ServiceOrigin::yours:
        return t.settingsOriginYours();
    case ServiceOrigin::none:
        break;
    }
    return t.settingsOriginNone();
}

QString problemText(const AppLocalizations &t, SettingsProblem problem)
{
    switch (problem) {
    case SettingsProblem::serverNotHttp:
        return t.settingsProblemServer();
    case SettingsProblem::chatModelEmpty:
        return t.settingsProblemChatModel();
    case SettingsProblem::transcriptionModelEmpty:
        return t.settingsProblemTranscriptionModel();
    case SettingsProblem::keyHasBlanks:
        break;
    }
    return t.settingsProblemKey();
}

// Addresses, model names and key endings always read left to right, even inside an Arabic line.
QString isolated(const QString &text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Both are invisible but remain
    // part of the label's text, so a comparison with shown text has to reckon with them.
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace

QString SettingsDialog::verdictText(const AppLocalizations &t, const ProbeResult &result)
{
    switch (result.verdict) {
    case ProbeVerdict::works:
        return t.settingsTestWorks(isolated(result.model));
    case ProbeVerdict::keyRefused:
        return t.settingsTestKeyRefused();
    case ProbeVerdict::noSuchModel:
        return t.settingsTestNoModel();
    case ProbeVerdict::unreachable:
        return t.settingsTestUnreachable();
    case ProbeVerdict::notThisKind:
        return t.settingsTestNotThisKind();
    case ProbeVerdict::tooManyRequests:
        return t.settingsTestTooMany();
    case ProbeVerdict::failed:
        break;
    }
    // The server's own words go through FailureTable; without them the text falls back to the bare
    // status, such as 500.
    if (!result.said.isEmpty())
        return FailureTable(t).toldForServer(result.status, result.said, result.code);
    return t.settingsTestFailed(QString::number(result.status));
}

SettingsDialog::SettingsDialog(AppScope &scope, bool keyWanted, QWidget *owner)
    : ModalDialog(owner), m_scope(scope), m_cubit(new SettingsCubit(scope, keyWanted, this))
{
    setObjectName(QStringLiteral("settingsDialog"));
    const AppLocalizations &t = scope.langKey();
    setAccessibleName(t.settings());
    setFixedWidth(panelWidth);
    setStyleSheet(fieldStyle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 16);
    layout->setSpacing(6);
    auto *title = new AppText(scope, t.settings(), 18, QColor(Qt::white), false, this);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedSize(titleBox);
    m_title = title;
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    m_keyWanted = line(this, "settingsKeyWanted", accent.name(), 14);
    m_keyWanted->setText(t.settingsKeyWanted());
    layout->addWidget(m_keyWanted);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    form->setColumnStretch(1, 1);
    int row = 0;
    // Both helpers advance the same row counter, so the order of calls is the order on screen: the
    // server takes row 0, its warning 1, the two models 2 and 3, their status 4, the key 5.
    const auto addField = [&](const QString &labelText, QWidget *field) {
        auto *label = new AppText(scope, labelText, 14, std::nullopt, false, this);
        label->setBuddy(field);
        field->setAccessibleName(labelText);
        form->addWidget(label, row, 0, Qt::AlignVCenter);
        form->addWidget(field, row, 1);
        ++row;
    };
    const auto addBelow = [&](QWidget *widget) { form->addWidget(widget, row++, 1); };

    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("settingsServer"));
    m_server->setLayoutDirection(Qt::LeftToRight);
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    addField(t.settingsServer(), m_server);
    m_warning = line(this, "settingsCleartextWarning", accent.name());
    m_warning->setText(t.settingsCleartextWarning());
    addBelow(m_warning);

    const auto makeCombo = [&](const char *name, const QString &label) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        // Has to precede lineEdit(), which is null while the combo is not editable.
        combo->setEditable(true);
        // Enter must not add typed text to the list: fillModels compares the items with the
        // fetched models, and a stray item would force a refill.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setLayoutDirection(Qt::LeftToRight);
        combo->lineEdit()->setAccessibleName(label);
        addField(label, combo);
        return combo;
    };
    m_chatModel = makeCombo("settingsChatModel", t.settingsChatModel());
    m_transcriptionModel = makeCombo("settingsTranscriptionModel", t.settingsTranscriptionModel());
    m_modelsStatus = line(this, "settingsModelsStatus", QStringLiteral("#BDBDBD"), 12);
    addBelow(m_modelsStatus);

    // Starts empty even when a key is stored: nothing in this class writes a key into the field,
    // and the status line below shows only an ending.
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("settingsApiKey"));
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setLayoutDirection(Qt::LeftToRight);
    m_key->setPlaceholderText(t.settingsNewKeyHint());
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    addField(t.settingsApiKey(), m_key);
    auto *keyRow = new QHBoxLayout;
    m_keyStatus = line(this, "settingsKeyStatus", QStringLiteral("#E0E0E0"));
    keyRow->addWidget(m_keyStatus, 1);
    m_useDefault = new QPushButton(t.settingsUseDefaultKey(), this);
    m_useDefault->setObjectName(QStringLiteral("settingsUseDefaultKey"));
    m_useDefault->setCursor(Qt::PointingHandCursor);
    m_useDefault->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #FBA919; border: 1px solid #FBA919; border-radius: 4px;"
        " padding: 4px 10px; font-size: 13px; }"
        "QPushButton:hover { background: #332A14; } QPushButton:focus { border: 2px solid #FBA919; }"));
    keyRow->addWidget(m_useDefault);
    form->addLayout(keyRow, row++, 1);
    m_keyNotKept = line(this, "settingsKeyNotKept", QStringLiteral("#FF8A80"));
    m_keyNotKept->setText(t.settingsKeyNotKept());
    addBelow(m_keyNotKept);
    m_sessionOnly = new QPushButton(t.settingsUseKeyForSession(), this);
    m_sessionOnly->setObjectName(QStringLiteral("settingsUseKeyForSession"));
    m_sessionOnly->setCursor(Qt::PointingHandCursor);
    m_sessionOnly->setStyleSheet(m_useDefault->styleSheet());
    m_sessionOnly->hide();
    form->addWidget(m_sessionOnly, row++, 1, Qt::AlignLeading);
    m_builtInVoice = new QCheckBox(t.settingsBuiltInVoice(), this);
    m_builtInVoice->setObjectName(QStringLiteral("settingsBuiltInVoice"));
    m_builtInVoice->setAccessibleName(t.settingsBuiltInVoice());
    m_builtInVoice->setCursor(Qt::PointingHandCursor);
    m_builtInVoice->setStyleSheet(QStringLiteral(
        "QCheckBox { color: white; font-size: 14px; padding: 4px 0; }"
        "QCheckBox:focus { color: #FBA919; }"));
    addBelow(m_builtInVoice);
    layout->addLayout(form);

    m_problems = line(this, "settingsProblems", QStringLiteral("#FF8A80"));
    layout->addWidget(m_problems);
    m_result = line(this, "settingsTestResult", QStringLiteral("white"), 14);
    layout->addWidget(m_result);

    m_inEffect = line(this, "settingsInEffect", QStringLiteral("#BDBDBD"), 12);
    m_inEffect->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_inEffect->show();
    layout->addSpacing(4);
    layout->addWidget(m_inEffect);
    layout->addSpacing(6);

    m_test = new DialogTextButton(this);
    m_test->setObjectName(QStringLiteral("settingsTest"));
    m_test->setText(t.settingsTest());
    m_cancel = new DialogTextButton(this);
    m_cancel->setObjectName(QStringLiteral("settingsCancel"));
    m_cancel->setText(t.cancel());
    m_save = new DialogTextButton(this);
    m_save->setObjectName(QStringLiteral("settingsSave"));
    m_save->setText(t.settingsSave());
    m_save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // Each call links one widget to the next, so the chain is built front to back, and a widget
    // added in the middle needs a link on both sides.
    setTabOrder(m_server, m_chatModel);
    setTabOrder(m_chatModel, m_transcriptionModel);
    setTabOrder(m_transcriptionModel, m_key);
    setTabOrder(m_key, m_useDefault);
    setTabOrder(m_useDefault, m_sessionOnly);
    setTabOrder(m_sessionOnly, m_builtInVoice);
    setTabOrder(m_builtInVoice, m_test);
    setTabOrder(m_test, m_cancel);
    setTabOrder(m_cancel, m_save);

    // textEdited reports typing only, so setText and clear() on this field or the key field do not
    // reach the cubit.
    connect(m_server, &QLineEdit::textEdited, m_cubit, &SettingsCubit::setServer);
    // editingFinished also fires when focus leaves an untouched field, so the address last asked
    // about is remembered: tabbing through sends no request, editing and leaving sends one. It is
    // noted before the call, so this handler does not retry a failed list until the address
    // differs.
    connect(m_server, &QLineEdit::editingFinished, this, [this] {
        if (m_cubit->state().server != m_modelsLoadedFor) {
            m_modelsLoadedFor = m_cubit->state().server;
            m_cubit->loadModels();
        }
    });
    // currentTextChanged covers picking from the list as well as typing, but also fires on changes
    // made by code, which is why fillModels blocks signals.
    connect(m_chatModel, &QComboBox::currentTextChanged, m_cubit, &SettingsCubit::setChatModel);
    connect(m_transcriptionModel, &QComboBox::currentTextChanged, m_cubit, &SettingsCubit::setTranscriptionModel);
    connect(m_key, &QLineEdit::textEdited, m_cubit, &SettingsCubit::setNewKey);
    connect(m_useDefault, &QPushButton::clicked, this, [this] {
        // clear() does not report an edit, so the cubit learns of the change from the call that
        // follows.
        m_key->clear();
        m_cubit->useDefaultKey();
    });
    connect(m_sessionOnly, &QPushButton::clicked, this, [this] {
        m_key->clear();
        m_cubit->useKeyForSession();
        // The pressed button disappears once the state no longer says keyNotKept, so focus moves
        // to a field that stays. The status line is announced only if render has already shown it.
        m_key->setFocus(Qt::OtherFocusReason);
        announce(m_keyStatus);
    });
    connect(m_builtInVoice, &QCheckBox::toggled, m_cubit, &SettingsCubit::setBuiltInVoice);
    connect(m_test, &QPushButton::clicked, this, [this] { m_cubit->test(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &SettingsDialog::saveAndClose);
    connect(m_cubit, &SettingsCubit::stateChanged, this, &SettingsDialog::render);

    // Filled after the connections: the server's setText is silent, while the combos echo to the
    // cubit the value it already holds.
    const SettingsState &initial = m_cubit->state();
    m_server->setText(initial.server);
    m_chatModel->setEditText(initial.chatModel);
    m_transcriptionModel->setEditText(initial.transcriptionModel);
    render(initial);
    // Marks the initial address as asked about, so leaving the untouched server field does not
    // load the list a second time.
    m_modelsLoadedFor = initial.server;
    m_cubit->loadModels();
    m_server->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> SettingsDialog::saveAndClose()
{
    // The dialog can be destroyed while the save is awaited, and the coroutine still resumes. The
    // guarded pointer is null then, so no member may be touched before it is checked.
    QPointer<SettingsDialog> self(this);
    const bool saved = co_await m_cubit->save();
    if (!self)
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    // Either line may be hidden, depending on why saving failed; announce passes over a hidden
    // one.
    announce(m_problems);
    announce(m_keyNotKept);
}

void SettingsDialog::fillModels(QComboBox *combo, const QStringList &models, const QString &current)
{
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // render runs on every state change, so leaving an unchanged list alone avoids rebuilding it
    // at each of them.
    if (shown == models)
        return;
    // The list changes under the text, never the text the person has chosen or typed.
    const QSignalBlocker blocker(combo);
    // Without the blocker the cubit would hear each step: with m3 typed and m1, m2 fetched,
    // clear() leaves an empty text, addItems selects m1, and only setEditText brings m3 back.
    combo->clear();
    combo->addItems(models);
    combo->setEditText(current);
}

void SettingsDialog::announce(QLabel *label)
{
    // isVisible is also false while the dialog itself is not shown, so the constructor's first
    // render announces nothing.
    if (!label->isVisible() || label->text().isEmpty())
        return;
    label->setAccessibleName(label->text());
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void SettingsDialog::render(const SettingsState &state)
{
    const AppLocalizations &t = m_scope.langKey();
    m_keyWanted->setVisible(state.keyWanted);
    m_warning->setVisible(state.cleartext);
    m_builtInVoice->setVisible(state.speechServiceConfigured);
    if (m_builtInVoice->isChecked() != state.builtInVoice) {
        // setChecked would otherwise emit toggled and send the value back to the cubit.
        const QSignalBlocker blocker(m_builtInVoice);
        m_builtInVoice->setChecked(state.builtInVoice);
    }
    fillModels(m_chatModel, state.models, state.chatModel);
    fillModels(m_transcriptionModel, state.models, state.transcriptionModel);
    // While the person types, both texts already agree. Setting it regardless would throw the
    // cursor to the end of the line at each key press.
    if (m_chatModel->currentText() != state.chatModel)
        m_chatModel->setEditText(state.chatModel);
    if (m_transcriptionModel->currentText() != state.transcriptionModel)
        m_transcriptionModel->setEditText(state.transcriptionModel);

    switch (state.modelsStatus) {
    case SettingsState::ListStatus::loading:
        m_modelsStatus->setText(t.settingsModelsLoading());
        break;
    case SettingsState::ListStatus::failed:
        m_modelsStatus->setText(t.settingsModelsFailed());
        break;
    default:
        m_modelsStatus->clear();
    }
    m_modelsStatus->setVisible(!m_modelsStatus->text().isEmpty());

    // The first match wins: a pending return to the default key hides the person's key, and a
    // session-only key is told apart from a kept one. An ending of wxyz shows as …wxyz.
    if (state.useDefaultKey)
        m_keyStatus->setText(t.settingsKeyWillBeDefault());
    else if (state.userKeySet && state.userKeySessionOnly)
        m_keyStatus->setText(t.settingsKeySessionOnly(isolated(QStringLiteral("…") + state.userKeyLastFour)));
    else if (state.userKeySet)
        m_keyStatus->setText(t.settingsKeySet(isolated(QStringLiteral("…") + state.userKeyLastFour)));
    else
        m_keyStatus->clear();
    m_keyStatus->setVisible(!m_keyStatus->text().isEmpty());
    m_useDefault->setVisible(state.userKeySet && !state.useDefaultKey);
    m_keyNotKept->setVisible(state.keyNotKept);
    m_sessionOnly->setVisible(state.keyNotKept);

    QStringList problems;
    for (const SettingsProblem problem : state.problems)
        problems << problemText(t, problem);
    m_problems->setText(problems.join(QLatin1Char('\n')));
    m_problems->setVisible(!problems.isEmpty());

    // Taken before the label changes, to tell a new outcome from a mere redraw. A second test with
    // the same outcome is still announced, because the testing text was shown in between.
    const QString previous = m_result->isVisible() ? m_result->text() : QString();
    QString result;
    if (state.testing)
        result = t.settingsTesting();
    else if (state.testResult)
        result = verdictText(t, *state.testResult);
    const bool works = state.testResult && state.testResult->verdict == ProbeVerdict::works;
    m_result->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 14px;")
                                .arg(state.testing || works ? QStringLiteral("white") : QStringLiteral("#FF8A80")));
    m_result->setText(result);
    m_result->setVisible(!result.isEmpty());
    // Kept enabled while a test runs (a second press does nothing): disabling it would move the keyboard focus.
    if (result != previous && !state.testing)
        announce(m_result);

    // The key line names only where the key comes from, with no part of the key itself.
    const EffectiveService &e = state.effective;
    m_inEffect->setText(t.settingsInEffect() + QLatin1Char('\n')
                        + t.settingsInEffectServer(isolated(e.server), originText(t, e.serverOrigin)) + QLatin1Char('\n')
                        + t.settingsInEffectModel(isolated(e.chatModel), originText(t, e.chatModelOrigin)) + QLatin1Char('\n')
                        + t.settingsInEffectTranscription(isolated(e.transcriptionModel), originText(t, e.transcriptionModelOrigin))
                        + QLatin1Char('\n') + t.settingsInEffectKey(originText(t, e.keyOrigin)));
    m_inEffect->setAccessibleName(m_inEffect->text());
    // Comes last, since the steps above change which lines are shown and how tall they are.
    fitToContents(this);
}

QPainterPath SettingsDialog::panelShape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void SettingsDialog::paintEvent(QPaintEvent *event)
{
    ModalDialog::paintEvent(event);
    QPainter p(this);
    // At the panel width of 600 the strip starts at x = 40 and is 600 - 80 = 520 pixels wide. The
    // base class paints first, so the strip stays on top.
    p.fillRect(QRectF(accentInset, 0, width() - 2 * accentInset, 2), accent);
    // Children paint after their parent, so the title's text lands on this amber box.
    p.fillRect(m_title->geometry(), accent);
}
