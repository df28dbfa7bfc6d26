/*
 * Checks the local test server itself, on which other tests rely: that it answers, plays the
 * faults it is told to and records the requests it receives. One test walks the health path
 * through a normal answer, an error status, a dropped connection and back to normal.
 */
#include "support/stand_in.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

class TestStandIn : public QObject {
    Q_OBJECT
    QNetworkAccessManager network;

    // The caller owns a network reply, hence the unique_ptr; the body is copied out before the
    // reply is deleted.
    std::pair<QNetworkReply::NetworkError, QByteArray> get(const QString &url)
    {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(10)));
        return {reply->error(), reply->readAll()};
    }

private slots:
    void answersHealthAndPlaysFaults()
    {
        StandIn standIn;
        QVERIFY(standIn.isRunning());
        auto [error, body] = get(standIn.baseUrl() + QStringLiteral("/health"));
        QCOMPARE(error, QNetworkReply::NoError);
        QVERIFY(body.contains("\"status\":\"ok\""));

        standIn.setFault(QStringLiteral("/health"), QStringLiteral("status:503"));
        QCOMPARE(get(standIn.baseUrl() + QStringLiteral("/health")).first, QNetworkReply::ServiceUnavailableError);
        // A new fault for a path replaces the earlier one, and an empty one, as set below, brings
        // back the normal answer.
        standIn.setFault(QStringLiteral("/health"), QStringLiteral("drop"));
        QCOMPARE(get(standIn.baseUrl() + QStringLiteral("/health")).first, QNetworkReply::RemoteHostClosedError);
        standIn.setFault(QStringLiteral("/health"), QString());
        QCOMPARE(get(standIn.baseUrl() + QStringLiteral("/health")).first, QNetworkReply::NoError);

        const QJsonArray seen = standIn.requests();
        QVERIFY(seen.size() >= 4); // Qt retries a GET once when the connection drops
        QCOMPARE(seen.first().toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/health"));
        // A path the server doesn't know is answered with 404, not with silence.
        QCOMPARE(get(standIn.baseUrl() + QStringLiteral("/nowhere")).first, QNetworkReply::ContentNotFoundError);
    }
};

QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_stand_in.moc"
