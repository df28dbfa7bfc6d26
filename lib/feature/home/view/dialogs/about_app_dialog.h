#pragma once
#include "components/modal_dialog.h"

#include <QUrl>

class AppScope;

// About the app: version, the maker's web site, privacy policy and support address; Done closes it.
class AboutAppDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int panelWidth = 600;
    static constexpr double cornerRadius = 15;
    AboutAppDialog(AppScope &scope, QWidget *owner);

    // A new mail to `address` with the fixed subject, percent-encoded.
    static QUrl supportMailUrl(const QString &address);
    static QUrl privacyPageUrl(const AppScope &scope);

protected:
    QPainterPath panelShape() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_title = nullptr;
};
