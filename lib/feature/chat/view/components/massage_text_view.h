#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

class ChatIconButton;
class MassageDocument;

// The selectable text of one message card: drag to select, double-click selects a word, Ctrl+C copies,
// a click on a link opens it. It paints the message's document, which the list owns. Each code block
// has a copy button on its label line, reachable by keyboard.
class MassageTextView : public QWidget {
    Q_OBJECT
public:
    explicit MassageTextView(QWidget *parent = nullptr);

    // The document shown, or none; the selection is dropped when it changes.
    void setDocument(MassageDocument *document);
    MassageDocument *document() const { return m_document; }
    void setOnLink(std::function<void(const QString &)> onLink) { m_onLink = std::move(onLink); }
    void setOnCodeCopied(std::function<void()> onCopied) { m_onCodeCopied = std::move(onCopied); }
    // Names the code copy buttons.
    void setCodeCopyLabel(const QString &label);
    // The document changed: code buttons follow it and it is repainted.
    void refresh();
    QList<ChatIconButton *> codeCopyButtons() const;

    bool hasSelection() const { return m_anchor != m_position; }
    QString selectedText() const;
    void selectAll();
    void clearSelection();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void copySelection() const;
    void syncCodeButtons();

    MassageDocument *m_document = nullptr;
    std::function<void(const QString &)> m_onLink;
    std::function<void()> m_onCodeCopied;
    QList<ChatIconButton *> m_codeButtons;
    QString m_codeCopyLabel;
    int m_anchor = 0;
    int m_position = 0;
    bool m_dragging = false;
    bool m_moved = false;
    QString m_pressedLink;
};
