#include "soak_run.h"

#include "app_watch.h"
#include "journey.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

#include <tuple>

#include <vector>

namespace {

constexpr QRgb dialogPanel = 0xFF252626;
constexpr QRgb dialogButton = 0xFF1E1E1E;

// The chosen item of the language menu, as an offset from its switcher: the menu opens on an arc from the
// switcher's corner, the first offered language away from the corner, the second straight above it.
QPoint languageItemOffset(const QString &from, const QString &to)
{
    const QStringList offered = [&] {
        QStringList codes;
        for (const QString &code : {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("tr")})
            if (code != from)
                codes << code;
        return codes;
    }();
    const bool first = offered.indexOf(to) == 0;
    if (from == QLatin1String("ar"))
        return first ? QPoint(-50, 0) : QPoint(0, -50);
    return first ? QPoint(0, -50) : QPoint(50, 0);
}

QString libraryOf(const QString &language)
{
    if (language == QLatin1String("ar"))
        return QStringLiteral("/web/Data/rensko_ar.json");
    if (language == QLatin1String("tr"))
        return QStringLiteral("/web/Data/rensko_tr.json");
    return QStringLiteral("/web/Data/rensko.json");
}

} // namespace

SoakRun::SoakRun(Journey &journey, AppWatch &watch, SoakFaults &faults)
    : m_journey(journey), m_watch(watch), m_faults(faults)
{
    m_clock.start();
}

int SoakRun::between(int low, int high)
{
    return low + int(m_faults.random().bounded(high - low + 1));
}

void SoakRun::note(const QString &what)
{
    const QString line = QStringLiteral("%1 s [%2] %3").arg(m_clock.elapsed() / 1000.0, 0, 'f', 1).arg(m_language, what);
    qInfo().noquote() << "soak:" << line;
    m_recent << line;
    // For looking into a run afterwards: the window at every step, numbered as the steps.
    if (qEnvironmentVariableIsSet("TOLVIK_SOAK_SHOTS"))
        m_journey.app.saveScreenshot(QStringLiteral("soak_%1").arg(++m_shots, 4, 10, QLatin1Char('0')));
    if (m_recent.size() > 40)
        m_recent.removeFirst();
}

QString SoakRun::failure() const
{
    return m_failure + QStringLiteral("\nlast steps:\n") + m_recent.join(QLatin1Char('\n'));
}

void SoakRun::rollFaults()
{
    // The log goes too: it would otherwise grow with every request of a long run.
    m_journey.standIn.reset();
    const QList<SoakFault> faults = m_faults.roll();
    for (const SoakFault &fault : faults)
        m_journey.standIn.setFault(fault.prefix, fault.mode);
    note(QStringLiteral("faults: ") + SoakFaults::describe(faults));
}

void SoakRun::healAll()
{
    m_journey.standIn.reset();
    note(QStringLiteral("faults: all healthy"));
}

void SoakRun::step()
{
    rollFaults();
    const int draw = between(0, 9);
    if (draw < 5)
        visitChat(false);
    else if (draw < 8)
        visitChat(true);
    else
        changeLanguage();
}

void SoakRun::visitChat(bool privateChat)
{
    AppUnderTest &app = m_journey.app;
    note(privateChat ? QStringLiteral("open the private chat") : QStringLiteral("open the smart chat"));
    app.clickAt(privateChat ? m_journey.privateCard() : m_journey.smartCard());
    if (!QTest::qWaitFor([this] { return isChat(); }, 10000)) {
        note(QStringLiteral("no chat shows"));
        return;
    }
    for (int actions = between(1, 5); actions > 0 && m_watch.check() && isChat(); --actions) {
        if (between(0, 2) == 0)
            rollFaults();
        chatAction(privateChat);
        QTest::qWait(between(100, 2000));
    }
    leaveChat();
}

void SoakRun::chatAction(bool privateChat)
{
    AppUnderTest &app = m_journey.app;
    switch (between(0, privateChat ? 7 : 6)) {
    case 0:
        ask();
        break;
    case 1:
        ask();
        QTest::qWait(between(300, 2500));
        note(QStringLiteral("stop mark"));
        if (m_journey.showsStopMark())
            app.clickAt(m_journey.stopMark());
        break;
    case 2:
        if (m_journey.showsRegenerate()) {
            note(QStringLiteral("regenerate"));
            app.clickAt(m_journey.regenerateButton());
        }
        break;
    case 3:
    case 4:
        readAloud();
        break;
    case 5:
        record();
        break;
    case 6:
        note(QStringLiteral("wait"));
        QTest::qWait(between(1000, 5000));
        break;
    default: {
        // The private chat's generated question: the second button of the input row, on the start side.
        const QRect window = m_journey.window();
        note(QStringLiteral("generated question"));
        app.clickAt(QPoint(m_journey.isArabic() ? window.width() - 72 : 72, window.height() - 32));
        break;
    }
    }
}

void SoakRun::ask()
{
    const QString question = QStringLiteral("Soak question %1 about rivers and mountains").arg(++m_questions);
    note(QStringLiteral("ask: ") + question);
    m_journey.app.clickAt(m_journey.messageField());
    m_journey.app.typeText(question);
    m_journey.app.pressKey(QStringLiteral("Return"));
}

void SoakRun::readAloud()
{
    AppUnderTest &app = m_journey.app;
    const QPoint mark = m_journey.lastAnswerReadAloudMark();
    if (mark.isNull())
        return;
    note(QStringLiteral("read aloud"));
    app.clickAt(mark);
    // Quick second taps and a stop while the speech is fetched.
    if (between(0, 1) == 0) {
        QTest::qWait(between(100, 800));
        note(QStringLiteral("read aloud again"));
        app.clickAt(mark);
    }
    if (between(0, 2) == 0) {
        QTest::qWait(between(100, 1500));
        note(QStringLiteral("stop mark"));
        if (m_journey.showsStopMark())
            app.clickAt(m_journey.stopMark());
    }
}

void SoakRun::record()
{
    AppUnderTest &app = m_journey.app;
    const int held = between(700, 3500);
    note(QStringLiteral("hold the microphone %1 ms").arg(held));
    app.mouseDown(m_journey.micButton());
    QTest::qWait(held);
    app.mouseUp();
}

void SoakRun::changeLanguage()
{
    AppUnderTest &app = m_journey.app;
    QStringList others{QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("tr")};
    others.removeAll(m_language);
    const QString to = others.at(between(0, 1));
    const QPoint item = m_journey.languageSwitcher() + languageItemOffset(m_language, to);
    note(QStringLiteral("change the language to ") + to);
    app.clickAt(m_journey.languageSwitcher());
    if (!QTest::qWaitFor([&] { return app.isColour(item + QPoint(0, 12), Colours::languageItem); }, 5000)) {
        note(QStringLiteral("no language menu"));
        app.clickAt(m_journey.languageSwitcher());
        return;
    }
    app.clickAt(item);
    m_language = to;
    m_journey.setArabic(to == QLatin1String("ar"));
    // The new home screen loads its library: wait for the request, so the check that follows sees its dialog.
    if (!m_journey.waitForRequests(libraryOf(to), 1, 10000))
        note(QStringLiteral("no library request"));
}

bool SoakRun::isHome() const
{
    return m_journey.app.isColour(m_journey.footBarSpot(), Colours::footBar) && !isChat();
}

bool SoakRun::isChat() const
{
    // The white message field, seen on both sides of the middle where a toast may stand over it; the home
    // screen's foot bar is there otherwise, and the same place at the top is its close button.
    const QRect window = m_journey.window();
    const int y = m_journey.messageField().y();
    for (const int x : {window.width() / 4, window.width() * 3 / 4})
        if (m_journey.app.findColour(QRect(x, y, 8, 1), 0xFFFFFFFF, 0).isEmpty())
            return false;
    return true;
}

void SoakRun::leaveChat()
{
    // Only from a chat that stays shown: the back arrow's place is the home screen's close button.
    QTest::qWait(300);
    if (!isChat())
        return;
    note(QStringLiteral("back arrow"));
    m_journey.app.clickAt(m_journey.backArrow());
    std::ignore = QTest::qWaitFor([this] { return !isChat(); }, 5000);
}

bool SoakRun::clickDialogButton()
{
    // An open dialog is centred on the window: its panel is the region of the panel colour that holds the
    // window's centre (cards elsewhere may share the colour); its buttons are darker boxes in it.
    const QRect window = m_journey.window();
    const QRect middle(window.width() / 6, window.height() / 6, window.width() * 2 / 3, window.height() * 2 / 3);
    const QImage image = m_journey.app.grab(middle).convertToFormat(QImage::Format_RGB32);
    const auto isPanel = [&image](QPoint p) {
        return image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) == (dialogPanel & 0xFFFFFF);
    };
    QPoint seed(image.width() / 2, image.height() / 2);
    for (int dy = 0; dy < 80 && !isPanel(seed); ++dy)
        seed = QPoint(image.width() / 2, image.height() / 2 + (dy % 2 ? dy : -dy));
    if (!isPanel(seed))
        return false;
    QRect panel;
    std::vector<bool> seen(size_t(image.width()) * size_t(image.height()), false);
    QList<QPoint> queue{seed};
    seen[size_t(seed.y()) * size_t(image.width()) + size_t(seed.x())] = true;
    while (!queue.isEmpty()) {
        const QPoint p = queue.takeLast();
        panel |= QRect(p, QSize(1, 1));
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint next = p + step;
            if (!isPanel(next))
                continue;
            const size_t index = size_t(next.y()) * size_t(image.width()) + size_t(next.x());
            if (!seen[index]) {
                seen[index] = true;
                queue.append(next);
            }
        }
    }
    if (panel.width() < 100 || panel.height() < 60)
        return false;
    QRect buttons;
    std::vector<bool> hit(size_t(image.width()), false);
    for (int y = panel.top(); y <= panel.bottom(); ++y)
        for (int x = panel.left(); x <= panel.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (dialogButton & 0xFFFFFF)) {
                buttons |= QRect(x, y, 1, 1);
                hit[size_t(x)] = true;
            }
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (hit[size_t(x)])
            columns << x;
    if (columns.size() < 60)
        return false;
    // Each button is a run of columns; the first in reading order (Skip, Cancel, Close) is the rightmost run
    // in Arabic, else the leftmost.
    QList<std::pair<int, int>> runs{{columns.first(), columns.first()}};
    for (const int x : std::as_const(columns)) {
        if (x - runs.last().second >= 6)
            runs.append({x, x});
        runs.last().second = x;
    }
    const auto [left, right] = m_journey.isArabic() ? runs.last() : runs.first();
    const QPoint at = middle.topLeft() + QPoint((left + right) / 2, buttons.center().y());
    note(QStringLiteral("dialog button at %1,%2").arg(at.x()).arg(at.y()));
    m_journey.app.clickAt(at);
    return true;
}

bool SoakRun::wayHome()
{
    AppUnderTest &app = m_journey.app;
    QDeadlineTimer deadline(wayOutMs);
    int homeSeen = 0;
    while (!deadline.hasExpired()) {
        if (!m_watch.check()) {
            m_failure = m_watch.problem();
            return false;
        }
        // Home twice in a row: a dialog that was about to open has had its chance.
        if (isHome()) {
            if (++homeSeen == 2)
                return true;
        } else {
            homeSeen = 0;
            if (isChat()) {
                leaveChat();
            } else if (!clickDialogButton()) {
                app.pressKey(QStringLiteral("Escape"));
            }
        }
        QTest::qWait(700);
    }
    app.saveScreenshot(QStringLiteral("soak_no_way_home"));
    m_failure = QStringLiteral("no way back to the home screen within %1 s (screenshot soak_no_way_home)").arg(wayOutMs / 1000);
    return false;
}
