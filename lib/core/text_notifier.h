#pragma once
#include <QObject>
#include <QString>
#include <memory>

// A text value whose listeners hear of every change.
class TextNotifier : public QObject {
    Q_OBJECT
public:
    explicit TextNotifier(QString value = {}, QObject *parent = nullptr) : QObject(parent), m_value(std::move(value)) {}
    const QString &value() const { return m_value; }
    void setValue(const QString &value)
    {
        m_value = value;
        emit changed(m_value);
    }
    // Appends a piece; listeners get the piece too, so they can grow their view instead of redrawing it all.
    void append(const QString &piece)
    {
        m_value += piece;
        emit appended(piece);
        emit changed(m_value);
    }

signals:
    void changed(const QString &value);
    void appended(const QString &piece);

private:
    QString m_value;
};

using TextNotifierPtr = std::shared_ptr<TextNotifier>;
