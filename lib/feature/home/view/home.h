#pragma once
#include "feature/home/bloc/home_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

struct AppContext;
class AutoUpdateCubit;
class HomeCubit;
class QDialog;
struct AutoUpdateState;
class HomeWindows;
class RadialLangMenu;
class SettingsDialog;

// The screen after the splash: the two assistant cards, the library's categories, the language menu and
// the foot bar. It owns the home state holder and turns its states into dialogs and chat routes.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int openChatSettleMs = 50;
    static constexpr int reloadAfterLangMs = 200;

    explicit HomeScreen(AppContext &context, QWidget *parent = nullptr);

    HomeCubit &homeCubit() const { return *m_homeCubit; }
    AutoUpdateCubit &autoUpdateCubit() const { return *m_autoUpdateCubit; }
    HomeWindows *windows() const { return m_windows; }
    RadialLangMenu *langMenu() const { return m_langMenu; }
    // The dialog on top, if one is open.
    QDialog *topDialog() const;
    // Settings while it is open.
    SettingsDialog *settingsDialog() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onHomeState(const HomeState &state);
    void onUpdateState(const AutoUpdateState &state);
    QCoro::Task<> openChat(QVariantMap arguments);
    QCoro::Task<> changeLanguage(QString code);
    // Shows a dialog over the screen; onClosed runs once it has closed.
    void showDialog(QDialog *dialog, std::function<void()> onClosed = {});
    void closeTopDialog();

    AppContext &m_context;
    HomeCubit *m_homeCubit;
    AutoUpdateCubit *m_autoUpdateCubit;
    DialogType m_updateDialogType = DialogType::init;
    HomeWindows *m_windows;
    RadialLangMenu *m_langMenu;
    QList<QPointer<QDialog>> m_dialogs;
    QPointer<SettingsDialog> m_settings;
};
