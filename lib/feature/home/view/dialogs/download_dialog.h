#pragma once
#include "updater_dialog_frame.h"

class AppText;
class AutoUpdateCubit;
class DownloadProgressRing;
class UpdateIconButton;
struct AutoUpdateState;

// The download and unpacking: progress ring, status line and the controls the updater's flags allow.
// Built once; the ring follows the progress, the line the status text, the buttons the flags.
class DownloadDialog : public UpdaterDialogFrame {
    Q_OBJECT
public:
    DownloadDialog(AppScope &scope, AutoUpdateCubit &cubit, QWidget *parent = nullptr);
    ~DownloadDialog() override;

    DownloadProgressRing *progressRing() const { return m_ring; }
    AppText *statusLine() const { return m_status; }
    UpdateIconButton *pauseResumeButton() const { return m_pauseResume; }
    UpdateIconButton *retryButton() const { return m_retry; }
    UpdateIconButton *cancelButton() const { return m_cancel; }

protected:
    void retranslate() override;
    // In a failure, Escape leaves as the cancel or close control does.
    bool escape() override;

private:
    struct Controls {
        bool isForce;
        bool isPauseDownload;
        bool fieldDownload;
        bool isDoneDownload;
        bool isFinalFailure;
        bool operator==(const Controls &) const = default;
    };
    void showProgress(double percent);
    void render(const AutoUpdateState &state);
    void renderControls(const Controls &controls);
    void nameControls();

    AutoUpdateCubit &m_cubit;
    DownloadProgressRing *m_ring;
    AppText *m_status;
    UpdateIconButton *m_pauseResume;
    UpdateIconButton *m_retry;
    UpdateIconButton *m_cancel;
    Controls m_controls{};
    bool m_controlsShown = false;
};
