#pragma once
#include <QLabel>

// A short line in white, size 10, always in "Raleway" whatever the interface language.
class TextCustom : public QLabel {
    Q_OBJECT
public:
    static constexpr int fontSize = 10;
    explicit TextCustom(const QString &text, QWidget *parent = nullptr);
};
