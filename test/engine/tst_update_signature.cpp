#include "core/text_error.h"
#include "core/update/update_signature.h"
#include "support/update_test_support.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateSignature : public QObject {
    Q_OBJECT
    QByteArray key;
    QString identity;
    const QByteArray archive = buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755}});

private slots:
    void initTestCase()
    {
        key = UpdateSignature::generatePrivateKeyPem();
        identity = UpdateSignature::identityOfPrivateKey(key);
        QCOMPARE(QByteArray::fromBase64(identity.toLatin1()).size(), UpdateSignature::publicKeySize);
    }

    void verifiesOnlyThePublishersSignature()
    {
        const QByteArray signature = UpdateSignature::sign(archive, key);
        QCOMPARE(signature.size(), UpdateSignature::signatureSize);
        QVERIFY(UpdateSignature::verify(archive, signature, identity));

        QByteArray altered = archive;
        altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 1);
        QVERIFY(!UpdateSignature::verify(altered, signature, identity));
        QByteArray forged = signature;
        forged[0] = char(forged[0] ^ 1);
        QVERIFY(!UpdateSignature::verify(archive, forged, identity));
        QVERIFY(!UpdateSignature::verify(archive, signature.left(63), identity));
        QVERIFY(!UpdateSignature::verify(archive, QByteArray(), identity));
        const QString stranger = UpdateSignature::identityOfPrivateKey(UpdateSignature::generatePrivateKeyPem());
        QVERIFY(!UpdateSignature::verify(archive, signature, stranger));
        QVERIFY(!UpdateSignature::verify(archive, signature, QString()));
        QVERIFY(!UpdateSignature::verify(archive, signature, QStringLiteral("not base64 at all!")));
        QVERIFY(!UpdateSignature::verify(archive, signature, QString::fromLatin1(QByteArray(31, 'k').toBase64())));
    }

    void verifiesAFileWhole()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("updateFile.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
        file.close();
        const QByteArray signature = UpdateSignature::sign(archive, key);
        QVERIFY(UpdateSignature::verifyFile(file.fileName(), signature, identity));
        QVERIFY(!UpdateSignature::verifyFile(dir.filePath(QStringLiteral("missing.zip")), signature, identity));
        QVERIFY(file.open(QIODevice::Append) && file.write("x") == 1);
        file.close();
        QVERIFY(!UpdateSignature::verifyFile(file.fileName(), signature, identity));
    }

    void standInKeyMatchesTheTestIdentity()
    {
        QFile pem(QStringLiteral(TOLVIK_TEST_DATA "/../../services/data/update_test_signing_key.pem"));
        QVERIFY(pem.open(QIODevice::ReadOnly));
        QCOMPARE(UpdateSignature::identityOfPrivateKey(pem.readAll()), testPublisherIdentity());
    }

    // The publisher's tool: a key pair, a signature the app accepts, a key never overwritten.
    void signingToolMakesSignaturesTheAppAccepts()
    {
        QTemporaryDir dir;
        auto tool = [](const QStringList &arguments, QByteArray *output = nullptr) {
            QProcess process;
            process.start(QStringLiteral(TOLVIK_SIGN_UPDATE_TOOL), arguments);
            process.waitForFinished(30000);
            if (output)
                *output = process.readAllStandardOutput().trimmed();
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        const QString keyFile = dir.filePath(QStringLiteral("publisher.pem"));
        QByteArray printedIdentity;
        QCOMPARE(tool({QStringLiteral("generate-key"), keyFile}, &printedIdentity), 0);
        QCOMPARE(QFile::permissions(keyFile) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(tool({QStringLiteral("generate-key"), keyFile}), 1);

        const QString archivePath = dir.filePath(QStringLiteral("tolvik-1.1.zip"));
        QFile file(archivePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
        file.close();
        QCOMPARE(tool({QStringLiteral("sign"), keyFile, archivePath}), 0);
        QFile signature(archivePath + QStringLiteral(".sig"));
        QVERIFY(signature.open(QIODevice::ReadOnly));
        QVERIFY(UpdateSignature::verifyFile(archivePath, signature.readAll(), QString::fromLatin1(printedIdentity)));
        QCOMPARE(tool({QStringLiteral("verify"), QString::fromLatin1(printedIdentity), archivePath}), 0);
        QCOMPARE(tool({QStringLiteral("verify"), identity, archivePath}), 1);
        QCOMPARE(tool({}), 2);
    }

    void refusesWhatIsNoSigningKey()
    {
        QCOMPARE(UpdateSignature::identityOfPrivateKey("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"), QString());
        QVERIFY_THROWS_EXCEPTION(TextError, UpdateSignature::sign(archive, QByteArray("not a key")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_update_signature.moc"
