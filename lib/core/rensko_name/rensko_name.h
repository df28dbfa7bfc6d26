#pragma once
#include <QWidget>

class AppScope;
class SvgImage;

// The product's logo, exactly 320 × 90 and never mirrored.
class RenskoName : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize logoSize{320, 90};
    explicit RenskoName(AppScope &scope, QWidget *parent = nullptr);
};
