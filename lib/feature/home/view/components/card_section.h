#pragma once
#include <QSvgRenderer>
#include <QWidget>
#include <functional>
#include <optional>

class AppScope;

// One card face: the image panel, an amber line and the title panel; a tap anywhere runs onTap.
class CardSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int coverAbove = 300; // wider cards crop their image to fill, narrower fit it whole
    static constexpr int coverMargin = 40;
    static constexpr int fitMargin = 8;

    CardSection(AppScope &scope, const QString &image, const QString &title, std::function<void()> onTap,
                double width, std::optional<double> height, double titleSize, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setCardWidth(double width, std::optional<double> height);
    QString title() const { return m_title; }
    // Opens what the card stands for, as a click or Enter does.
    void tap();
    double cardWidth() const { return m_width; }
    bool imageCovers() const { return m_width > coverAbove; }
    int imageMargin() const { return imageCovers() ? coverMargin : fitMargin; }
    QRectF imagePanel() const;
    QRectF imageBox() const;   // the panel less the margin: what the image is cropped to
    QRectF imageRect() const;  // where the whole image is drawn
    QRectF titlePanel() const;
    // The font the title is drawn in: the language's family at titleSize, smaller only if it would not fit.
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppScope &m_scope;
    QSvgRenderer m_renderer;
    QString m_title;
    std::function<void()> m_onTap;
    double m_width;
    double m_titleSize;
};
