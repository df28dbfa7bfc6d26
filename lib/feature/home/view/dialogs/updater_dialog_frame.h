#pragma once
#include <QDialog>

class AppScope;
class QLabel;
class QVBoxLayout;

// The updater dialogs' shape: a modal, frameless, rounded dark panel with a soft shadow and a thin accent
// bar on top. Neither Escape nor the window system closes it; only its own controls and the screen do.
class UpdaterDialogFrame : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb accent = 0xFFFBA919;

    UpdaterDialogFrame(AppScope &scope, QWidget *parent);

    // The app's standard text: the current language's family, size 15 unless given.
    QFont textFont(qreal size = 15, bool bold = false) const;
    // Styles a label as the app's standard text, in white.
    void styleText(QLabel *label, qreal size = 15, bool bold = false) const;

protected:
    QVBoxLayout *content() const { return m_content; }
    AppScope &scope() const { return m_scope; }
    // Re-reads the texts of the current language.
    virtual void retranslate() = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppScope &m_scope;
    QVBoxLayout *m_content;
};
