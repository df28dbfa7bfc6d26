#pragma once
#include <QPushButton>

// A raised button exactly 120 by 35 on a dark background with a white label.
class DialogTextButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr QSize buttonSize{120, 35};
    explicit DialogTextButton(QWidget *parent = nullptr);
};
