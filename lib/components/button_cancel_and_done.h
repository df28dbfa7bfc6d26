#pragma once
#include <QPushButton>
#include <functional>
#include <optional>

class AppScope;

// A dialog's raised button, 120 × 35 with 8 units of margin: dark, with a white label in the current
// language's family; the label size is 15 unless given.
class ButtonCancelAndDone : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize buttonSize{120, 35};
    static constexpr int margin = 8;
    ButtonCancelAndDone(AppScope &scope, const QString &label, std::function<void()> action,
                        std::optional<double> labelSize = std::nullopt, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyFont();

    AppScope &m_scope;
    QPushButton *m_button;
    double m_labelSize;
};
