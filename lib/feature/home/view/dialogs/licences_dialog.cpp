/*
 * Builds the modal panel that names each bundled library and font with its licence. The
 * constructor fills one list widget from two tables, a heading before each, then sizes the list to
 * its rows and the dialog to its layout. That order matters: row heights depend on the font, the
 * style sheet and the rows already being in place. Painting then reads the title label's geometry
 * to put the accent plate behind it.
 */
#include "licences_dialog.h"

#include "app_scope.h"
#include "components/button_cancel_and_done.h"
#include "core/custom_text/app_text.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Left and right margin of the accent bar: at a panel width of 600 it runs from x = 40 to x = 560.
constexpr int accentInset = 40;
constexpr QSize titleBox{300, 50};
// Used both in the style sheet and in the list's height; the two must agree or the last row is cut
// off.
constexpr int listPadding = 4;

struct Row {
    QString name;
    QString licence;
};

// Checked against each package's /usr/share/doc/<package>/copyright; identifiers as SPDX writes them.
QList<Row> software(const AppLocalizations &t)
{
    // Package names and licence identifiers stay as literals in every language; only the entries
    // that go through `t` carry translated wording.
    return {
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0-only")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD-2-Clause")},
        {QStringLiteral("QuaZip"), t.licenceStaticLinkingException(QStringLiteral("LGPL-2.1-or-later"))},
        {QStringLiteral("OpenSSL 3"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("SQLite"), t.licencePublicDomain()},
        {QStringLiteral("md4c"), QStringLiteral("MIT")},
        {QStringLiteral("XCB"), QStringLiteral("MIT")},
        {QStringLiteral("GStreamer"), QStringLiteral("LGPL-2.0-or-later")},
        {QStringLiteral("espeak-ng"), t.licenceSeparateProgram(QStringLiteral("GPL-3.0-or-later"))},
    };
}

QList<Row> fonts()
{
    return {
        {QStringLiteral("Montserrat"), QStringLiteral("OFL-1.1")},
        {QStringLiteral("Raleway"), QStringLiteral("OFL-1.1")},
        {QStringLiteral("Source Sans 3"), QStringLiteral("OFL-1.1")},
    };
}

// A heading row: read out like the others, but neither selectable nor a licence.
void addHeading(QListWidget *list, const QString &text)
{
    // Passing the list to the constructor appends the item and hands its ownership to the list.
    auto *item = new QListWidgetItem(text, list);
    // Without ItemIsSelectable the row can still become current with the arrow keys, but never
    // gets the selection colour.
    item->setFlags(Qt::ItemIsEnabled);
    // Copies the list's font as it is now, so the list must have its family and size before
    // headings are added.
    QFont bold = list->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setForeground(QColor(0xFFFBA919));
}

void addRows(QListWidget *list, const QList<Row> &rows)
{
    for (const Row &row : rows)
        new QListWidgetItem(row.name + QStringLiteral(" — ") + row.licence, list);
}

} // namespace

LicencesDialog::LicencesDialog(AppScope &scope, QWidget *owner) : ModalDialog(owner)
{
    const AppLocalizations &t = scope.langKey();
    setObjectName(QStringLiteral("licencesDialog"));
    setAccessibleName(t.licences());
    setFixedWidth(panelWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 12);
    layout->setSpacing(8);

    auto *title = new AppText(scope, t.licences(), 18, QColor(Qt::white), false, this);
    title->setAlignment(Qt::AlignCenter);
    title->setFixedSize(titleBox);
    m_title = title;
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto *intro = new AppText(scope, t.licencesIntro(), 14, std::nullopt, false, this);
    intro->setObjectName(QStringLiteral("licencesIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("licencesList"));
    m_list->setAccessibleName(t.licences());
    m_list->setAccessibleDescription(t.licencesIntro());
    m_list->setFont([&] {
        QFont f = m_list->font();
        f.setFamilies({AppText::languageFamily(scope)});
        f.setPixelSize(15);
        return f;
    }());
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: #1E1E1E; color: white; border: 1px solid #1E1E1E; border-radius: 4px;"
        " outline: none; padding: %1px; }"
        "QListWidget::item { padding: 3px 6px; }"
        "QListWidget::item:selected { background: #3A3320; color: white; }"
        "QListWidget:focus { border: 1px solid #FBA919; }").arg(listPadding));
    addHeading(m_list, t.licencesSoftware());
    addRows(m_list, software(t));
    addHeading(m_list, t.licencesFonts());
    addRows(m_list, fonts());
    // Tall enough for every row: the list is short and a person should see it whole.
    int rowsHeight = 0;
    // The hints include the 3px item padding from the style sheet. With 13 entries and 2 headings,
    // rows of 24px and a frame of 1px would give 15 * 24 + 2 * (1 + 4) = 370.
    for (int row = 0; row < m_list->count(); ++row)
        rowsHeight += m_list->sizeHintForRow(row);
    m_list->setFixedHeight(rowsHeight + 2 * (m_list->frameWidth() + listPadding));
    layout->addWidget(m_list);

    auto *close = new ButtonCancelAndDone(scope, t.close(), [this] { accept(); }, std::nullopt, this);
    close->setObjectName(QStringLiteral("closeButton"));
    m_close = close->button();
    m_close->setAccessibleName(t.close());
    auto *closeRow = new QHBoxLayout;
    closeRow->addWidget(close);
    closeRow->addStretch();
    layout->addLayout(closeRow);

    // Focus given to the dialog lands on the list, so the arrow keys walk the rows at once.
    setFocusProxy(m_list);
    // The wrapped introduction makes the height depend on the width, which is fixed.
    setFixedHeight(heightForWidth(panelWidth));
}

QPainterPath LicencesDialog::panelShape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void LicencesDialog::paintEvent(QPaintEvent *event)
{
    // The base paints first so that the accents lie on top of it. The title is a direct child, so
    // its geometry is already in this widget's coordinates, and as a child it draws its text over
    // the plate.
    ModalDialog::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRectF(accentInset, 0, width() - 2 * accentInset, 2), QColor(0xFFFBA919));
    p.fillRect(m_title->geometry(), QColor(0xFFFBA919));
}
