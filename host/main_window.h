#pragma once
#include <QWidget>

class PluginRegistry;
class QVBoxLayout;

// The one main window; holds the app's root once the app has started.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(PluginRegistry &registry, QWidget *parent = nullptr);
    // Installs the app's root, keeping the window's frame as it was.
    void setContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};
