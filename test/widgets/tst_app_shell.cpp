/*
 * Starts the whole application on fake plugins with one small page, and checks what the shell sets
 * up around it: title, font, reading direction, translated texts and routing. Each test builds its
 * own registry and application, but they share one temporary directory, through which the chosen
 * language carries over from one start to the next. The tests therefore depend on running in the
 * order they are declared.
 */
#include "app_scope.h"
#include "config/app_controller/add_controller_cubit.h"
#include "config/routes/navigator.h"
#include "main_common.h"
#include "support/fake_plugins.h"
#include "test_paths.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page that shows one message and records the events the shell delivers.
class ProbePage : public QLabel {
public:
    explicit ProbePage(AppScope &scope) : m_scope(scope) { retranslate(); }
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        // Qt sends this event when the application's translators change. The text is set again
        // here because a QLabel keeps the string it was given.
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            retranslate();
        }
        QLabel::changeEvent(event);
    }

private:
    // The string is fetched from the scope on each call and not stored, so it follows the current
    // language. The scope is held by reference and must outlive the page.
    void retranslate() { setText(m_scope.langKey().noInternetConnection()); }
    AppScope &m_scope;
};

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The caller owns the returned application. The tests declare the registry before the pointer
    // that holds it, so the application is destroyed first.
    MyApp *start(PluginRegistry &registry)
    {
        AppEntryOptions options;
        options.credentialService = QStringLiteral("tolvik-shell-test");
        // Only "/" has a page. Null for other names is what unknownRouteGivesNoPage builds on.
        options.routes = [](const RouteSettings &settings, AppContext &context) -> QWidget * {
            if (settings.name == QLatin1String("/"))
                return new ProbePage(context.scope);
            return nullptr;
        };
        // waitFor runs an event loop until the coroutine has finished, so the test can go on in
        // plain sequence.
        MyApp *app = QCoro::waitFor(mainCommon(registry, options));
        app->resize(900, 600);
        app->start();
        app->show();
        return app;
    }

private slots:
    // Qt Test calls this once before the tests, so the variable is set before the first
    // application starts.
    void initTestCase() { qputenv("TOLVIK_CONFIG", dir.filePath(QStringLiteral("none.conf")).toUtf8()); }

    void startsInArabicRightToLeftAndFollowsTheLanguage()
    {
        PluginRegistry registry;
        FakePlugins fakes = registerFakePlugins(registry, dir.path());
        std::unique_ptr<MyApp> app(start(registry));
        QCOMPARE(fakes.windowManager->options.title, QStringLiteral("Tolvik"));
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Raleway"));
        // ProbePage has no Q_OBJECT macro, which rules out qobject_cast.
        auto *page = dynamic_cast<ProbePage *>(app->navigator().currentWidget());
        QVERIFY(page);
        QCOMPARE(page->text(), QStringLiteral("لا يوجد اتصال بالإنترنت"));
        QVERIFY(page->isRightToLeft());
        QVERIFY(!app->grab().isNull());
        // QPixmap::save does not create directories, so the folder has to be there first.
        QDir().mkpath(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots"));
        app->grab().save(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots/app_shell_ar.png"));

        auto &controller = app->context().scope.appController();
        controller.changeLang(QStringLiteral("en"));
        // The page changes its text on an event, so the test waits for it; direction and font are
        // compared only after that.
        QTRY_COMPARE(page->text(), QStringLiteral("No internet connection"));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Gotham font"));

        controller.changeLang(QStringLiteral("tw"));
        QTRY_COMPARE(page->text(), QStringLiteral("Eni nwonwa"));
        QVERIFY(QApplication::font().family() != QStringLiteral("Gotham font"));
        QLineEdit edit;
        edit.setText(QStringLiteral("abc"));
        edit.selectAll();
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList labels;
        for (QAction *action : menu->actions())
            labels << action->text().section(u'\t', 0, 0);
        QVERIFY2(labels.contains(QStringLiteral("Nkyɛ")), qPrintable(labels.join(u'|')));
        QVERIFY(labels.contains(QStringLiteral("tuntum")));
    }

    // Expects the "tw" that the test above chose last. Both register the plugins on the same
    // directory, so moving this test up or running it alone takes away the stored language.
    void restartsInTheStoredLanguage()
    {
        PluginRegistry registry;
        registerFakePlugins(registry, dir.path());
        std::unique_ptr<MyApp> app(start(registry));
        QCOMPARE(app->context().scope.langKey().localeName(), QStringLiteral("tw"));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    }

    void unknownRouteGivesNoPage()
    {
        PluginRegistry registry;
        registerFakePlugins(registry, dir.path());
        std::unique_ptr<MyApp> app(start(registry));
        QVERIFY(!app->navigator().pushNamed(QStringLiteral("/nowhere")));
        // The count of one is the "/" page from the start; a refused route must leave the stack as
        // it was.
        QCOMPARE(app->navigator().count(), 1);
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
