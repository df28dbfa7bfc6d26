#pragma once
#include <QLabel>
#include <QTimer>
#include <QWidget>

// Short messages over every page, each shown for five seconds.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int displayMs = 5000;
    explicit ToastLayer(QWidget *parent);
    void showToast(const QString &text);
    // A toast in a screen's own look: text colour and size, family ("" for the platform's), background.
    struct Look {
        QColor color;
        QColor background;
        int pixelSize = 14;
        QString family;
    };
    void showToast(const QString &text, const Look &look);
    QString currentText() const { return m_label->isVisible() ? m_label->text() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void applyLook(const Look &look);
    QLabel *m_label;
    QTimer m_timer;
};
