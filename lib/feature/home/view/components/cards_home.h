#pragma once
#include <QVariantMap>
#include <QWidget>
#include <functional>

class AppScope;
class CardSection;
class CardWithCustomLibrary;

// The row of the two assistant cards, each window width / 3.5 wide, with equal space around them.
class CardsHome : public QWidget {
    Q_OBJECT
public:
    static constexpr double widthDivisor = 3.5;
    // Each card hands the chat route's arguments to `request`.
    CardsHome(AppScope &scope, std::function<void(const QVariantMap &)> request, QWidget *parent = nullptr);

    static double cardWidthFor(int windowWidth) { return windowWidth / widthDivisor; }
    void setCategories(const QStringList &names);
    CardWithCustomLibrary *smartCard() const { return m_smart; }
    CardSection *privateCard() const { return m_private; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    AppScope &m_scope;
    CardWithCustomLibrary *m_smart;
    CardSection *m_private;
};
