/*
 * Crosses four server addresses with four combinations of keys and checks the Authorization header
 * that comes out for each pair. keyForServer picks the key, and serviceRequest turns the address
 * and that key into the request whose header is compared. The library key may go only to the
 * configured server, however its address is written, while the person's key goes to whichever
 * server is used and wins when both are set. No request is sent.
 */
#include "config/settings/app_settings.h"
#include "feature/settings/model/key_choice.h"
#include "openai/service_request_builder.h"

#include <QtTest>

// Which key goes to which server, as the Authorization header of the request that is built.
class TestKeyChoice : public QObject {
    Q_OBJECT

private slots:
    void headerSent_data()
    {
        const QString configured = QStringLiteral("https://api.example.com");
        const QString personal = QStringLiteral("https://models.example.org");
        const QString loopback = QStringLiteral("http://127.0.0.1:8080");
        const QString library = QStringLiteral("sk-library");
        const QString person = QStringLiteral("sk-person");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("libraryKey");
        QTest::addColumn<QString>("personKey");
        QTest::addColumn<QByteArray>("header"); // empty: no Authorization header at all
        const struct {
            const char *name;
            QString server;
        } servers[] = {{"configured server", configured},
                       {"configured server written otherwise", QStringLiteral("HTTPS://API.example.com:443/")},
                       {"person's server", personal},
                       {"loopback", loopback}};
        for (const auto &s : servers) {
            const bool atConfigured = QByteArray(s.name).startsWith("configured");
            QTest::addRow("library key, %s", s.name) << s.server << library << QString()
                                                     << (atConfigured ? QByteArray("Bearer sk-library") : QByteArray());
            QTest::addRow("person's key, %s", s.name) << s.server << QString() << person << QByteArray("Bearer sk-person");
            QTest::addRow("both keys, %s", s.name) << s.server << library << person << QByteArray("Bearer sk-person");
            QTest::addRow("no key, %s", s.name) << s.server << QString() << QString() << QByteArray();
        }
    }
    void headerSent()
    {
        QFETCH(QString, server);
        QFETCH(QString, libraryKey);
        QFETCH(QString, personKey);
        QFETCH(QByteArray, header);
        const QString key = keyForServer(server, QStringLiteral("https://api.example.com"), libraryKey, personKey);
        const QNetworkRequest request = serviceRequest(serviceUrl(server, QStringLiteral("/v1/models")), key, "not http(s)");
        // rawHeader gives an empty array for a missing header as well as for a blank one, so
        // presence is checked on its own: without a key the header must be absent.
        QCOMPARE(request.hasRawHeader("Authorization"), !header.isEmpty());
        QCOMPARE(request.rawHeader("Authorization"), header);
    }

    void refusesAnAddressThatIsNotHttp()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 serviceRequest(QUrl(QStringLiteral("ftp://api.example.com/v1/models")), QStringLiteral("sk-x"), "no"));
    }
};

QTEST_MAIN(TestKeyChoice)
#include "tst_key_choice.moc"
