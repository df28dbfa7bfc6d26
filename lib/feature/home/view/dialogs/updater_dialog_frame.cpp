/*
 * Builds the shell of the updater's dialogs: a transparent window with room for a shadow, a styled
 * panel in it and a column that subclasses fill through content(). It also decides the ways out,
 * handing Escape to a hook and refusing the window system's close request. A language change
 * updates the direction and then runs retranslate(), so a subclass needs its text widgets ready
 * once it is built.
 */
#include "updater_dialog_frame.h"

#include "app_scope.h"
#include "config/extension/context_extension.h"
#include "platform/translucency.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int shadowRoom = 24;
constexpr int cornerRadius = 15;
constexpr int barInset = 40;

} // namespace

UpdaterDialogFrame::UpdaterDialogFrame(AppScope &scope, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_scope(scope), m_cutToPanel(!translucentWindowsShow())
{
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setLayoutDirection(ContextExtension(scope).layoutDirection());

    auto *outer = new QVBoxLayout(this);
    // The shadow is painted into this margin. resizeEvent() takes the same amount off when it cuts
    // the window, so the two must stay equal.
    outer->setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("updaterPanel"));
    // The id selector keeps the background and the radius off the widgets inside the panel.
    panel->setStyleSheet(QStringLiteral("#updaterPanel { background: #2b2b2b; border-radius: %1px; }").arg(cornerRadius));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(shadowRoom);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 160));
    panel->setGraphicsEffect(shadow);
    outer->addWidget(panel);

    m_content = new QVBoxLayout(panel);
    m_content->setContentsMargins(0, 0, 0, 16);
    m_content->setSpacing(12);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(barInset, 0, barInset, 0);
    auto *bar = new QFrame(panel);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(accent).name()));
    barRow->addWidget(bar);
    m_content->addLayout(barRow);
}

QFont UpdaterDialogFrame::textFont(qreal size, bool bold) const
{
    QFont font;
    // The language's family comes first, with the default family behind it for characters it
    // lacks. An empty name leaves the default font as it is.
    const QString family = ContextExtension(m_scope).fontFamily();
    if (!family.isEmpty())
        font.setFamilies({family, QFont().family()});
    font.setPixelSize(qRound(size));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void UpdaterDialogFrame::keyPressEvent(QKeyEvent *event)
{
    // The key is consumed whatever escape() returns, because QDialog would otherwise reject the
    // dialog by itself.
    if (event->key() == Qt::Key_Escape) {
        escape();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UpdaterDialogFrame::closeEvent(QCloseEvent *event)
{
    // The window system's close request; the dialog's own done() still closes it.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdaterDialogFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setLayoutDirection(ContextExtension(m_scope).layoutDirection());
        retranslate();
    }
    QDialog::changeEvent(event);
}

void UpdaterDialogFrame::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_cutToPanel)
        return;
    // A window of 448 by 248 is cut to a rounded 400 by 200 shape at 24, 24. The shadow falls
    // outside the mask and is not seen.
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect().marginsRemoved(QMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom))),
                         cornerRadius, cornerRadius);
    setMask(QRegion(panel.toFillPolygon().toPolygon()));
}
