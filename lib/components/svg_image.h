#pragma once
#include <QSvgRenderer>
#include <QWidget>

// A vector image from the asset bundle, rendered from its paths at the widget's size so it stays sharp.
class SvgImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        fill,    // stretched to the box
        contain, // whole, centred, aspect kept
        cover,   // fills the box, aspect kept, overflow cropped
    };
    explicit SvgImage(const QString &assetPath, Fit fit = Fit::contain, QWidget *parent = nullptr);

    QSizeF defaultSize() const { return m_renderer.defaultSize(); }
    // Where the image lands inside the widget.
    QRectF imageRect() const;
    QSize sizeHint() const override;

    // The same placement for any painter: the image in `box` by `fit`.
    static QRectF place(QSizeF imageSize, const QRectF &box, Fit fit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer m_renderer;
    Fit m_fit;
};
