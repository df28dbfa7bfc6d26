#pragma once
#include <QDialog>

class AppScope;
class QVBoxLayout;

// The updater dialogs' shape: a modal, frameless, rounded dark panel with a soft shadow and a thin accent
// bar on top. The window system never closes it; Escape only where `escape()` offers a way out.
class UpdaterDialogFrame : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb accent = 0xFFFBA919;

    UpdaterDialogFrame(AppScope &scope, QWidget *parent);

    // The current language's family at the given size, for what is not an AppText (buttons, the ring).
    QFont textFont(qreal size = 15, bool bold = false) const;

protected:
    QVBoxLayout *content() const { return m_content; }
    AppScope &scope() const { return m_scope; }
    // Re-reads the texts of the current language.
    virtual void retranslate() = 0;
    // Escape was pressed; true when the dialog took it as leaving.
    virtual bool escape() { return false; }

    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppScope &m_scope;
    QVBoxLayout *m_content;
    // Where nothing shows through a transparent window, its shadow room would be a black box around the
    // panel: the window is cut to the panel instead.
    bool m_cutToPanel;
};
