#include "journey.h"

#include "update_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <tuple>

namespace {

QString configFor(const StandIn &standIn, bool offersUpdates, bool speechAccount)
{
    QString text = QStringLiteral("[servers]\ncontentBaseUrl=%1\nopenAiBaseUrl=%1\nchatbaseBaseUrl=%1\n"
                                  "speechGenBaseUrl=%1\ntranslateBaseUrl=%1\n").arg(standIn.baseUrl());
    if (offersUpdates)
        text += QStringLiteral("updateBaseUrl=%1\n").arg(standIn.baseUrl());
    text += QStringLiteral("[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n"
                           "chatbaseApiKey=0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0\nchatbaseChatbotId=tolvik-standin-doc1\n");
    if (speechAccount)
        text += QStringLiteral("speechGenToken=0123456789abcdef0123456789abcdef\nspeechGenEmail=reader@example.com\n");
    if (offersUpdates)
        text += QStringLiteral("updatePublisherIdentity=%1\n").arg(testPublisherIdentity());
    text += QStringLiteral("[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\nrightsNotice=© Nordvik Studio\n");
    return text;
}

// The foot bar under the dim layer of an open dialog.
bool isDimmed(QRgb pixel)
{
    return qRed(pixel) < 0x20;
}

} // namespace

Journey::Journey(bool offersUpdates, bool speechAccount) : app(configFor(standIn, offersUpdates, speechAccount))
{
}

bool Journey::reachHome()
{
    if (!standIn.isRunning() || !app.start() || !app.waitForWindow())
        return false;
    // The home screen asks for the library once the five-second splash is over.
    const QString library = QStringLiteral("/web/Data/rensko_ar.json");
    return waitForRequests(library, 1, 30000) && waitForLibrary(library);
}

bool Journey::waitForLibrary(const QString &libraryPath, int times)
{
    // The request goes out once the loading dialog is up; the dialog dims the foot bar until it closes.
    if (!waitForRequests(libraryPath, times))
        return false;
    // The window may still be settling into its working size: its geometry is read afresh each time.
    // Missing the dim is no failure: a quick load may have closed the dialog already.
    std::ignore = QTest::qWaitFor([this] {
        m_window = app.windowGeometry();
        return isDimmed(app.pixelAt(footBarSpot()));
    }, 10000);
    if (QTest::qWaitFor([this] {
            m_window = app.windowGeometry();
            return app.isColour(footBarSpot(), Colours::footBar);
        }, 10000))
        return waitForCategories(QStringLiteral("journey_library_no_categories"));
    app.saveScreenshot(QStringLiteral("journey_library_not_loaded"));
    return false;
}

bool Journey::waitForDimmedHome() const
{
    return QTest::qWaitFor([this] { return isDimmed(app.pixelAt(footBarSpot())); }, 10000);
}

QPoint Journey::footBarSpot() const
{
    return {m_window.width() / 3, m_window.height() - 45};
}

namespace {
// The two cards: W / 3.5 wide, equal space around them, the smart one on the reading direction's start side.
int cardWidth(int windowWidth)
{
    return int(windowWidth / 3.5);
}
int cardGap(int windowWidth)
{
    return (windowWidth - 2 * cardWidth(windowWidth)) / 3;
}
} // namespace

QPoint Journey::smartCard() const
{
    const int w = cardWidth(m_window.width());
    const int gap = cardGap(m_window.width());
    const int x = m_arabic ? m_window.width() - gap - w / 2 : gap + w / 2;
    return {x, m_window.height() / 2};
}

QPoint Journey::privateCard() const
{
    const int w = cardWidth(m_window.width());
    const int gap = cardGap(m_window.width());
    const int x = m_arabic ? gap + w / 2 : 2 * gap + w + w / 2;
    return {x, m_window.height() / 2};
}

QPoint Journey::categoryButton() const
{
    const int w = cardWidth(m_window.width());
    const int gap = cardGap(m_window.width());
    const int right = m_arabic ? m_window.width() - gap : gap + w;
    // The card row is 200 less high than the window, centred between the bars; the card box is 1.3 W + 20 high.
    const int rowTop = 45 + (m_window.height() - 95 - (m_window.height() - 200)) / 2;
    const int boxTop = rowTop + (m_window.height() - 200 - (int(1.3 * w) + 20)) / 2;
    return {right - 40, boxTop + 40};
}

bool Journey::waitForCategories(const QString &failureShot) const
{
    // The amber disc above the button's arrow.
    return app.waitForColourIn(QRect(categoryButton() + QPoint(-5, -26), QSize(10, 8)), Colours::accent, failureShot, 10000, 12);
}

QPoint Journey::languageSwitcher() const
{
    return m_arabic ? QPoint(m_window.width() - 37, m_window.height() - 25) : QPoint(37, m_window.height() - 25);
}

QPoint Journey::settingsButton() const
{
    // Margin 12, the switcher and the About button 50 wide each with 50 between them, then the gear.
    const int fromStart = 12 + 50 + 50 + 50 + 25;
    return m_arabic ? QPoint(m_window.width() - fromStart, m_window.height() - 25) : QPoint(fromStart, m_window.height() - 25);
}

QPoint Journey::backArrow() const
{
    return m_arabic ? QPoint(m_window.width() - 6 - 11, 19) : QPoint(6 + 11, 19);
}

QRect Journey::messageArea() const
{
    // The side menu takes 2 of 9 shares of the width on the start side.
    const int menu = m_sideMenu ? m_window.width() * 2 / 9 : 0;
    return {m_arabic ? 0 : menu, 38, m_window.width() - menu, m_window.height() - 38 - 8 - 65};
}

QPoint Journey::stopMark() const
{
    const QRect area = messageArea();
    return {area.center().x(), area.bottom() - 8 - 16};
}

QPoint Journey::messageField() const
{
    return {m_window.width() / 2, m_window.height() - 32};
}

bool Journey::showsStopMark() const
{
    return !app.findColour(QRect(stopMark() - QPoint(10, 8), QSize(20, 16)), Colours::accent, 20).isEmpty();
}

QPoint Journey::regenerateButton() const
{
    return {messageArea().center().x(), messageArea().bottom() - 8 - 16};
}

bool Journey::showsRegenerate() const
{
    // The button's face, plain or under the pointer; never the waiting indicator's see-through box.
    const QRgb face = app.pixelAt(regenerateButton() + QPoint(0, 10)) & 0xFFFFFF;
    return face == 0x2D2D2D || face == 0x3A3A3A;
}

QList<QPoint> Journey::readAloudMarkPixels() const
{
    const QRect area = messageArea().adjusted(0, 10, 0, -80);
    // Clear of the avatars at the answer's outer edge.
    const QRect startBand = m_arabic ? QRect(area.right() - 200, area.top(), 140, area.height())
                                     : QRect(area.left() + 60, area.top(), 140, area.height());
    return app.findColour(startBand, Colours::accent, 10);
}

QPoint Journey::lastAnswerReadAloudMark() const
{
    const QList<QPoint> marks = readAloudMarkPixels();
    if (marks.isEmpty())
        return {};
    // The lowest mark: the pixels within a glyph's height of the last one.
    const int bottom = marks.last().y();
    QRect mark;
    for (const QPoint &p : marks)
        if (p.y() > bottom - 20)
            mark |= QRect(p, QSize(1, 1));
    return mark.center();
}

QPoint Journey::lastAnswerCopyButton() const
{
    // The read-aloud mark sits at the action line's start side, the copy button at its end side.
    const QList<QPoint> marks = readAloudMarkPixels();
    if (marks.isEmpty())
        return {};
    const QRect area = messageArea().adjusted(0, 10, 0, -80);
    const int y = marks.last().y() - 5;
    const QRect endBand = m_arabic ? QRect(area.left() + 40, y - 12, 180, 24) : QRect(area.right() - 220, y - 12, 180, 24);
    const QList<QPoint> icons = app.findColour(endBand, 0xFFFFFFFF, 30);
    if (icons.isEmpty())
        return {};
    // Copy is the outer of the two white icons in reading order: the right one in Arabic, the left one otherwise.
    int outer = icons.first().x();
    for (const QPoint &p : icons)
        outer = m_arabic ? std::max(outer, p.x()) : std::min(outer, p.x());
    return {m_arabic ? outer - 9 : outer + 9, y};
}

QPoint Journey::micButton() const
{
    // The message field's white reaches from the middle to its end side; the square buttons follow it there.
    // Read along the field's top, above its clear mark.
    const QPoint middle = messageField();
    int top = middle.y();
    while (top > middle.y() - 60 && app.isColour({middle.x(), top - 1}, 0xFFFFFFFF))
        --top;
    const QImage row = app.grab(QRect(0, top + 2, m_window.width(), 1)).convertToFormat(QImage::Format_RGB32);
    int edge = middle.x();
    const int step = m_arabic ? -1 : 1;
    while (edge + step >= 0 && edge + step < row.width() && (row.pixel(edge + step, 0) & 0xFFFFFF) == 0xFFFFFF)
        edge += step;
    // Past the field's side space, the middle of the first 48-wide square.
    return {edge + step * (4 + 24), middle.y()};
}

bool Journey::showsUserMessage() const
{
    const QRect area = messageArea();
    // The avatar's light grey, which no text or icon uses.
    return !app.findColour(QRect(area.left(), area.top(), 70, area.height() - 90), 0xFFF4F4F4, 2).isEmpty();
}

int Journey::textPixels() const
{
    const QRect area = messageArea().adjusted(60, 0, -60, -90);
    return int(app.findColour(area, 0xFFFFFFFF, 40).size());
}

QString Journey::copyLastAnswer(const QString &failureShot)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString before = clipboard->text();
    const QPoint copy = lastAnswerCopyButton();
    if (copy.isNull()) {
        app.saveScreenshot(failureShot);
        return {};
    }
    app.clickAt(copy);
    if (!QTest::qWaitFor([&] { return !clipboard->text().isEmpty() && clipboard->text() != before; }, 5000)) {
        app.saveScreenshot(failureShot);
        return {};
    }
    return clipboard->text();
}

bool Journey::waitForChat(const QString &failureShot)
{
    // The white message field where the home screen has its foot bar.
    return app.waitForColour(messageField(), 0xFFFFFFFF, failureShot);
}

QJsonArray Journey::requestsTo(const QString &path)
{
    QJsonArray matching;
    for (const QJsonValue &request : standIn.requests())
        if (request.toObject().value(QStringLiteral("path")).toString() == path)
            matching.append(request);
    return matching;
}

QStringList Journey::askedQuestions(const QString &path)
{
    QStringList questions;
    for (const QJsonValue &request : requestsTo(path)) {
        const QJsonObject body = QJsonDocument::fromJson(request[QStringLiteral("body")].toString().toUtf8()).object();
        if (body[QStringLiteral("stream")].toBool())
            questions << body[QStringLiteral("messages")].toArray().last()[QStringLiteral("content")].toString();
    }
    return questions;
}

bool Journey::waitForRequests(const QString &path, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requestsTo(path).size() >= count; }, timeoutMs);
}
