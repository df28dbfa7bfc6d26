#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

// The line a failed turn leaves under its question: what went wrong, in a muted error colour, and a
// Retry button that asks the same question again.
class FailureLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 6;
    static constexpr int buttonHeight = 30;

    explicit FailureLine(QWidget *parent = nullptr);
    void setText(const QString &text);
    // The accessible name of the line, the label of its button and the button's description.
    void setLabels(const QString &name, const QString &retry, const QString &retryHint);
    QString text() const;
    QLabel *label() const { return m_label; }
    QPushButton *retryButton() const { return m_retry; }

    // The height the line takes at this width for this text.
    static int heightFor(const QString &text, int width, const QFont &font);

signals:
    void retryRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    QLabel *m_label;
    QPushButton *m_retry;
};
