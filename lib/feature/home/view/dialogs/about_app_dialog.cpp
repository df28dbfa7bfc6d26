/*
 * Builds the About dialog: an amber title, four label-and-value rows and a row with the Done and
 * licences buttons. A row given a callback shows its value as focusable text that reacts to mouse
 * and keyboard. Those callbacks end in launch(), which hands the address to the platform's
 * UrlLauncher plugin. The addresses are read from the settings once, during construction, so a
 * settings change does not alter what an open dialog launches.
 */
#include "about_app_dialog.h"

#include "app_scope.h"
#include "components/button_cancel_and_done.h"
#include "core/custom_text/app_text.h"
#include "licences_dialog.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int accentInset = 40;
constexpr QSize titleBox{300, 50};
const QString appVersion = QStringLiteral("1.0");

// A value that opens something when tapped, with hover and press feedback.
class TappableText : public AppText {
public:
    TappableText(AppScope &scope, const QString &text, std::function<void()> onTap, QWidget *parent)
        : AppText(scope, text, std::nullopt, std::nullopt, false, parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the text, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt send the HoverEnter and HoverLeave events that event() turns into repaints.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the text cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        // Cleared whatever the button or position, so a press dragged off the text leaves no tint
        // behind.
        setPressed(false);
    }
    // The base handler is not called, so the event stays accepted and Qt delivers the matching
    // release here even when the pointer has left the text.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            setPressed(true);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            m_onTap();
        else
            AppText::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (m_pressed || underMouse() || hasFocus()) {
            // This painter must end with the block: the base class paints the same widget next,
            // and Qt allows one active painter per device. Painting first also keeps the tint
            // under the text.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, m_pressed ? 50 : 22));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        AppText::paintEvent(event);
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return AppText::event(e);
    }

private:
    void setPressed(bool pressed)
    {
        m_pressed = pressed;
        update();
    }
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// One row: the label taking one share, " : ", the value taking three.
QWidget *rowData(AppScope &scope, const QString &label, const QString &value, std::function<void()> onTap,
                 QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *labelText = new AppText(scope, label, std::nullopt, std::nullopt, false, row);
    labelText->setObjectName(QStringLiteral("rowLabel"));
    layout->addWidget(labelText, 1);
    // Without a stretch factor the separator keeps its natural width, and its neighbours split the
    // rest 1 to 3: 400 pixels become 100 and 300, minimum sizes permitting.
    layout->addWidget(new AppText(scope, QStringLiteral(" : "), std::nullopt, std::nullopt, false, row));
    // An empty std::function tests false, so the version row, which passes {}, gets plain text
    // that takes no taps.
    AppText *valueText = onTap ? new TappableText(scope, value, std::move(onTap), row)
                               : new AppText(scope, value, std::nullopt, std::nullopt, false, row);
    valueText->setObjectName(QStringLiteral("rowValue"));
    valueText->setWordWrap(true);
    layout->addWidget(valueText, 3);
    return row;
}

// An empty address is ignored silently. A missing plugin or a failed launch is only logged, with
// the scheme alone, so the address itself stays out of the log.
void launch(AppScope &scope, const QUrl &url)
{
    if (url.isEmpty())
        return;
    UrlLauncher *launcher = scope.plugins().find<UrlLauncher>();
    if (!launcher || !launcher->launch(url))
        qDebug().noquote() << "about: could not open" << url.scheme() << "address";
}

} // namespace

QUrl AboutAppDialog::supportMailUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    // The subject is encoded beforehand, as Can%20you%20help%20me%20%3F, and StrictMode takes it
    // as already encoded.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Can you help me ?"))),
                 QUrl::StrictMode);
    return url;
}

// A configured page wins over one derived from the maker's site. With neither, the result is an
// empty URL, which launch() ignores.
QUrl AboutAppDialog::privacyPageUrl(const AppScope &scope)
{
    const QString configured = scope.settings().makerPrivacyPage.trimmed();
    if (!configured.isEmpty())
        return QUrl(configured);
    const QString site = scope.settings().makerWebAddress.trimmed();
    return site.isEmpty() ? QUrl() : serviceUrl(site, QStringLiteral("/Privacy-Policy"));
}

AboutAppDialog::AboutAppDialog(AppScope &scope, QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("aboutAppDialog"));
    setAccessibleName(scope.langKey().about());
    setFixedWidth(panelWidth);
    const AppLocalizations &t = scope.langKey();
    const AppSettings &settings = scope.settings();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 12);
    layout->setSpacing(4);

    auto *title = new AppText(scope, t.about(), 18, QColor(Qt::white), false, this);
    title->setObjectName(QStringLiteral("aboutTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedSize(titleBox);
    m_title = title;
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    // The row callbacks run long after this constructor, so they hold copies of the addresses.
    // They hold scope by reference, so it must outlive the dialog.
    const QString site = settings.makerWebAddress;
    const QUrl privacy = privacyPageUrl(scope);
    const QString support = settings.makerSupportEmail;
    layout->addWidget(rowData(scope, t.version(), appVersion, {}, this));
    layout->addWidget(rowData(scope, t.companyUrl(), site, [&scope, site] { launch(scope, QUrl(site)); }, this));
    layout->addWidget(rowData(scope, t.privacyPolicy(), privacy.toString(),
                              [&scope, privacy] { launch(scope, privacy); }, this));
    layout->addWidget(rowData(scope, t.support(), support, [&scope, support] {
        // Checked here because a mailto URL without a recipient still has a scheme, so launch()
        // would not see it as empty.
        if (!support.trimmed().isEmpty())
            launch(scope, supportMailUrl(support));
    }, this));

    auto *done = new ButtonCancelAndDone(scope, t.done(), [this] { accept(); }, std::nullopt, this);
    done->setObjectName(QStringLiteral("doneButton"));
    auto *licences = new ButtonCancelAndDone(scope, t.licences(), [this, &scope] {
        auto *list = new LicencesDialog(scope, this);
        // The keyboard comes back to where it was, whatever window the window system activates next.
        connect(list, &QDialog::finished, this, [this] {
            activateWindow();
            m_licences->setFocus(Qt::OtherFocusReason);
        });
        list->present();
    }, std::nullopt, this);
    licences->setObjectName(QStringLiteral("licencesButton"));
    // The handler above reads this member only when the licences dialog closes, so setting it
    // after the lambda is created is fine.
    m_licences = licences->button();
    m_licences->setAccessibleName(t.licences());
    auto *doneRow = new QHBoxLayout;
    doneRow->addWidget(done);
    doneRow->addStretch();
    doneRow->addWidget(licences);
    layout->addLayout(doneRow);
}

QPainterPath AboutAppDialog::panelShape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void AboutAppDialog::paintEvent(QPaintEvent *event)
{
    // The base paints first, so the accents land on top of it.
    ModalDialog::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRectF(accentInset, 0, width() - 2 * accentInset, 2), QColor(0xFFFBA919));
    // Child widgets paint after their parent, so the title's text appears over this fill.
    p.fillRect(m_title->geometry(), QColor(0xFFFBA919));
}
