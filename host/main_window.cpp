#include "main_window.h"

#include "platform/plugin_registry.h"
#include "register_plugins.h"

#include <QVBoxLayout>

MainWindow::MainWindow(PluginRegistry &registry, QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    registerPlugins(registry, this);
}

void MainWindow::setContent(QWidget *content)
{
    const QRect frame = geometry();
    m_layout->addWidget(content);
    setGeometry(frame);
    update();
}
