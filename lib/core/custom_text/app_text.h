#pragma once
#include <QColor>
#include <QLabel>
#include <optional>

class AppScope;

// The standard text: size 15 and white unless given, weight 700 when bold, in the family of the
// current interface language (it follows language changes).
class AppText : public QLabel {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 15;

    AppText(AppScope &scope, const QString &text, std::optional<double> fontSize = std::nullopt,
            std::optional<QColor> color = std::nullopt, bool isBold = false, QWidget *parent = nullptr);

    // The family of the current interface language; for Twi, which names none, the platform's default.
    static QString languageFamily(const AppScope &scope);

    double fontSize() const { return m_fontSize; }
    QColor color() const { return m_color; }
    bool isBold() const { return m_isBold; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();

    AppScope &m_scope;
    double m_fontSize;
    QColor m_color;
    bool m_isBold;
};
