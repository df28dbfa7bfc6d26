#pragma once
#include <QCoroTask>
#include <QTimer>
#include <QWidget>

struct AppContext;
class QLabel;
class RenskoName;
class SvgImage;
class TextCustom;

// The first page: the product's and the maker's marks for five seconds while the window takes its
// splash size; then the window returns to its working size and the home screen replaces the splash.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 5000;
    static constexpr int logoHeight = 215;
    static constexpr int logoGap = 2;
    static constexpr int nameTop = 110;
    static constexpr int cornerMargin = 8;

    explicit SplashScreen(AppContext &context, QWidget *parent = nullptr);
    bool isSizeSaved() const { return m_sizeSaved; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveSizeOnce();
    QCoro::Task<> leave();
    void placeChildren();

    AppContext &m_context;
    QTimer m_timer;
    bool m_sizeSaved = false;
    SvgImage *m_logo;
    RenskoName *m_name;
    QLabel *m_by;
    SvgImage *m_companyLogo;
    TextCustom *m_productBy;
    TextCustom *m_makerName;
    TextCustom *m_makerWebAddress;
};
