#pragma once
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

// A reasoning model's thinking above its answer: a toggle that says how long it thought ("Thinking…"
// while it still does), and under it, when open, the thinking as Markdown in a muted colour.
class ReasoningPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int toggleHeight = 28;
    static constexpr int gap = 4;

    explicit ReasoningPanel(QWidget *parent = nullptr);
    // seconds: absent while the model still thinks.
    void setReasoning(const QString &markdown, std::optional<int> seconds, bool open);
    // The toggle's texts: "Thought for %1 s", "Thinking…", its show and hide descriptions and the text's name.
    void setLabels(const QString &thoughtFor, const QString &thinking, const QString &show, const QString &hide,
                   const QString &textName);
    QPushButton *toggle() const { return m_toggle; }
    QLabel *textLabel() const { return m_text; }
    bool isOpen() const { return m_open; }

    // The height the panel takes at this width; none without thinking.
    static int heightFor(const QString &markdown, bool open, int width, const QFont &font);

signals:
    void toggled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTexts();

    QPushButton *m_toggle;
    QLabel *m_text;
    QString m_markdown;
    std::optional<int> m_seconds;
    bool m_open = false;
    QString m_thoughtFor, m_thinking, m_show, m_hide;
};
