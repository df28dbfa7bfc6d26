#pragma once
#include <QWidget>
#include <functional>

class AppScope;
class QScrollArea;

// One entry of the category menu: the name and an arrow; amber under the mouse. Every entry but the
// last is followed by a thin amber divider.
class PopupMenuItemRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize entrySize{250, 70};
    static constexpr int dividerInset = 20;

    PopupMenuItemRoot(AppScope &scope, const QString &name, bool isLast, std::function<void()> onChoose,
                      QWidget *parent = nullptr);
    QString name() const { return m_name; }
    bool isLast() const { return m_isLast; }
    bool isEnter() const { return m_isEnter; }
    QSize sizeHint() const override;
    // Opens the entry's category, as a click or Enter does.
    void choose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppScope &m_scope;
    QString m_name;
    bool m_isLast;
    std::function<void()> m_onChoose;
    bool m_isEnter = false;
};

// The pop-up list of category names, on a dark background with rounded corners. A menu for the keyboard
// and assistive technology: Up/Down (wrapping), Home/End move, Enter opens, Escape closes.
class CategoryPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;
    CategoryPopup(AppScope &scope, const QStringList &names, std::function<void(const QString &)> onChoose,
                  QWidget *parent);
    QList<PopupMenuItemRoot *> entries() const { return m_entries; }
    // Sizes the popup to its entries, scrolling them when they need more than `maximum`.
    void fitHeight(int maximum);
    void focusEntry(int index);
    // Moves the focus from `entry` for a navigation key; false for any other key.
    bool moveFocus(PopupMenuItemRoot *entry, int key);

signals:
    // Closed with Escape, nothing chosen.
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<PopupMenuItemRoot *> m_entries;
    QScrollArea *m_scroll;
};
