#include "startup_trace.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The floor for the start-up benchmark: the least a Qt Widgets window with a line of text costs here.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupTrace::installIfRequested(app);
    QWidget window;
    window.setObjectName(QStringLiteral("floorWindow"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Tolvik"), &window), 0, Qt::AlignCenter);
    window.resize(600, 350);
    window.show();
    return app.exec();
}
