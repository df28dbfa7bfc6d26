#pragma once
#include <QString>
#include <stdexcept>

// A failure carried as its text: a message for the user, or the text form of what went wrong.
class TextError : public std::runtime_error {
public:
    explicit TextError(QString text) : std::runtime_error(text.toStdString()), m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
