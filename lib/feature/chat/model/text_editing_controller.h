#pragma once
#include <QObject>
#include <QString>

// The text of an input box, shared by the engine and the box that edits it.
// Offsets are in UTF-16 code units; -1 means no caret.
class TextEditingController : public QObject {
    Q_OBJECT
public:
    explicit TextEditingController(QString text = {}, QObject *parent = nullptr)
        : QObject(parent), m_text(std::move(text)), m_baseOffset(int(m_text.size())), m_extentOffset(m_baseOffset)
    {
    }

    const QString &text() const { return m_text; }
    // Puts the caret at the end of the new text.
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged(m_text);
        setSelection(int(m_text.size()), int(m_text.size()));
    }
    void clear() { setText(QString()); }

    int baseOffset() const { return m_baseOffset; }
    int extentOffset() const { return m_extentOffset; }
    void setSelection(int base, int extent)
    {
        if (base == m_baseOffset && extent == m_extentOffset)
            return;
        m_baseOffset = base;
        m_extentOffset = extent;
        emit selectionChanged(base, extent);
    }

signals:
    void textChanged(const QString &text);
    void selectionChanged(int baseOffset, int extentOffset);

private:
    QString m_text;
    int m_baseOffset;
    int m_extentOffset;
};
