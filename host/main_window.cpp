#include "main_window.h"

#include "platform/plugin_registry.h"
#include "register_plugins.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

MainWindow::MainWindow(PluginRegistry &registry, QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_OpaquePaintEvent); // painted whole below, or cleared by the system when transparent
    registerPlugins(registry, this);
}

void MainWindow::setContent(QWidget *content)
{
    const QRect frame = geometry();
    m_layout->addWidget(content);
    setGeometry(frame);
    update();
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    // Without a compositor the window stays opaque: what the pages leave transparent shows black, as it
    // does through a transparent window on such a display.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        QPainter(this).fillRect(event->rect(), Qt::black);
}
