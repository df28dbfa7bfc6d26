#pragma once
#include <QObject>

// Keyboard focus of one input box: the engine asks for focus, the box reports whether it has it.
class FocusNode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    void requestFocus() { emit focusRequested(); }
    // Called by the box that carries this node.
    void setHasFocus(bool focus)
    {
        if (focus == m_hasFocus)
            return;
        m_hasFocus = focus;
        emit focusChanged(focus);
    }

signals:
    void focusRequested();
    void focusChanged(bool hasFocus);

private:
    bool m_hasFocus = false;
};
