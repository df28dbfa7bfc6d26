#pragma once
#include "components/modal_dialog.h"

#include <QUrl>

class AppScope;
class QPushButton;

// About the app: version, the maker's web site, privacy policy and support address; Done closes it,
// Licences opens the list of what the app is built with.
class AboutAppDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int panelWidth = 600;
    static constexpr double cornerRadius = 15;
    AboutAppDialog(AppScope &scope, QWidget *owner);

    // A new mail to `address` with the fixed subject, percent-encoded.
    static QUrl supportMailUrl(const QString &address);
    static QUrl privacyPageUrl(const AppScope &scope);

    QPushButton *licencesButton() const { return m_licences; }

protected:
    QPainterPath panelShape() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_title = nullptr;
    QPushButton *m_licences = nullptr;
};
