/*
 * Shows a running update download and lets the user pause, resume, retry or cancel it. Progress
 * arrives through a notifier and goes to the ring and the window's progress bar; other state
 * changes arrive through render, which updates the status text and the buttons. The buttons only
 * call the cubit, and the dialog changes when the cubit reports its new state. The cubit is held
 * by reference and must outlive the dialog.
 */
#include "download_dialog.h"

#include "app_scope.h"
#include "core/custom_text/app_text.h"
#include "core/update/auto_update_cubit.h"
#include "download_progress_ring.h"
#include "platform/plugin_registry.h"
#include "platform/window_manager.h"
#include "update_icon_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr QSize progressBox{420, 250};
const QColor cancelRed(0xe5, 0x39, 0x35);

} // namespace

DownloadDialog::DownloadDialog(AppScope &scope, AutoUpdateCubit &cubit, QWidget *parent)
    : UpdaterDialogFrame(scope, parent), m_cubit(cubit), m_ring(new DownloadProgressRing(this)),
      m_status(new AppText(scope, QString())),
      m_pauseResume(new UpdateIconButton(UpdateIconButton::Glyph::pause, Qt::white, this)),
      m_retry(new UpdateIconButton(UpdateIconButton::Glyph::retry, Qt::white, this)),
      m_cancel(new UpdateIconButton(UpdateIconButton::Glyph::cancel, cancelRed, this))
{
    setObjectName(QStringLiteral("downloadDialog"));
    m_status->setObjectName(QStringLiteral("downloadStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_pauseResume->setObjectName(QStringLiteral("downloadPauseResume"));
    m_retry->setObjectName(QStringLiteral("downloadRetry"));
    m_cancel->setObjectName(QStringLiteral("downloadCancel"));

    auto *box = new QWidget(this);
    box->setFixedSize(progressBox);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 8);
    boxLayout->addWidget(m_ring, 0, Qt::AlignHCenter);
    boxLayout->addWidget(m_status, 1);
    content()->addWidget(box, 0, Qt::AlignHCenter);

    // The row keeps its height when no control is left, so the dialog never changes size.
    auto *buttonRow = new QWidget(this);
    buttonRow->setFixedHeight(m_pauseResume->sizeHint().height());
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(m_pauseResume);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    content()->addWidget(buttonRow);

    connect(m_pauseResume, &QAbstractButton::clicked, this, [this] {
        // The state is read at the click, so the action follows the cubit and not the icon on
        // show.
        if (m_cubit.state().isPauseDownload)
            m_cubit.resumeDownload();
        else
            m_cubit.pauseDownload();
    });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_cubit.refreshDownload(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_cubit.cancelUpdate(); });
    // Connected once to this notifier object, so the state must keep the same one while the dialog
    // is open.
    connect(m_cubit.state().progressDownload.get(), &RealNotifier::changed, this, &DownloadDialog::showProgress);
    connect(&m_cubit, &AutoUpdateCubit::stateChanged, this, &DownloadDialog::render);

    // The signals report only later changes, so the present progress and state are applied by
    // hand.
    m_ring->setFraction(m_cubit.state().progressDownload->value() / 100.0);
    retranslate();
    render(m_cubit.state());
}

// Runs however the dialog ends. The value lies outside the 0 to 1 that showProgress sends, so the
// window's bar does not keep the last fraction.
DownloadDialog::~DownloadDialog()
{
    if (auto *windows = scope().plugins().find<WindowManager>())
        windows->setProgressBar(-1);
}

void DownloadDialog::retranslate()
{
    m_ring->setFont(textFont(18, true));
    setAccessibleName(scope().langKey().update());
    m_ring->setAccessibleName(scope().langKey().downloadProgress());
    nameControls();
}

// Uses the controls last rendered, so names match the icons on show. It runs after a control
// change and after a language change.
void DownloadDialog::nameControls()
{
    const AppLocalizations &texts = scope().langKey();
    m_pauseResume->setAccessibleName(m_controls.isPauseDownload ? texts.resumeDownload() : texts.pauseDownload());
    m_retry->setAccessibleName(texts.retryDownload());
    m_cancel->setAccessibleName(m_controls.isFinalFailure ? texts.close() : texts.cancel());
}

// Handles Escape only after a failure that is not marked done, by cancelling the update. In other
// states it returns false and leaves the download alone.
bool DownloadDialog::escape()
{
    const AutoUpdateState &state = m_cubit.state();
    if (!state.fieldDownload || state.isDoneDownload)
        return false;
    m_cubit.cancelUpdate();
    return true;
}

// Takes a percentage and passes on a fraction: 42 becomes 0.42 for both the ring and the window.
void DownloadDialog::showProgress(double percent)
{
    m_ring->setFraction(percent / 100.0);
    if (auto *windows = scope().plugins().find<WindowManager>())
        windows->setProgressBar(percent / 100.0);
}

void DownloadDialog::render(const AutoUpdateState &state)
{
    if (m_status->text() != state.stepOfUpdate)
        m_status->setText(state.stepOfUpdate);
    // The values must follow the field order of Controls; they are all flags, so a swapped pair
    // would still compile.
    renderControls({state.isForce, state.isPauseDownload, state.fieldDownload, state.isDoneDownload, state.isFinalFailure});
}

void DownloadDialog::renderControls(const Controls &controls)
{
    // Unchanged flags skip the work. m_controlsShown forces the first pass, when the flags may
    // equal the defaults though nothing has been set up yet.
    if (m_controlsShown && controls == m_controls)
        return;
    m_controlsShown = true;
    m_controls = controls;
    m_pauseResume->setGlyph(controls.isPauseDownload ? UpdateIconButton::Glyph::play : UpdateIconButton::Glyph::pause);
    // A running download shows pause, plus cancel unless it is forced. A failed one shows retry
    // and cancel, a final failure only cancel, named close, and a finished one nothing.
    m_pauseResume->setVisible(!controls.fieldDownload && !controls.isDoneDownload);
    m_retry->setVisible(controls.fieldDownload && !controls.isDoneDownload && !controls.isFinalFailure);
    // A failure always leaves a way out, even from a mandatory update.
    m_cancel->setVisible(!controls.isDoneDownload && (controls.fieldDownload || !controls.isForce));
    nameControls();
}
