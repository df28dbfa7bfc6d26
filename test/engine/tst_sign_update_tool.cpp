/*
 * Runs the signing tool as a separate process and checks how its verify command turns down an
 * identity. Setup writes an archive and a signature made with a fresh key, and the tests then pass
 * identities that are malformed or belong to another key. Exit code and error text together must
 * tell the two cases apart: 2 for an identity of the wrong form, 1 for a signature that doesn't
 * match.
 */
#include "core/update/update_signature.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// tolvik-sign-update as the publisher runs it: what it says when the identity itself is malformed.
class TestSignUpdateTool : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString archivePath;

    // The exit code stays -1 for a run that crashed, so it can't be mistaken for one of the tool's
    // own codes.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Blocks until the tool ends, for at most 30 seconds, and only then collects both output
    // streams.
    static Run tool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TOLVIK_SIGN_UPDATE_TOOL), arguments);
        process.waitForFinished(30000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        const QByteArray key = UpdateSignature::generatePrivateKeyPem();
        const QByteArray archive("archive bytes");
        archivePath = dir.filePath(QStringLiteral("tolvik-1.1.zip"));
        QFile file(archivePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
        file.close();
        // The signature lies beside the archive under the same name plus .sig; verify is given
        // just the archive's path.
        QFile signature(archivePath + QStringLiteral(".sig"));
        QVERIFY(signature.open(QIODevice::WriteOnly));
        signature.write(UpdateSignature::sign(archive, key));
    }

    void malformedIdentityIsNamed_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::newRow("not Base64") << QStringLiteral("not base64!");
        // Valid Base64 is not enough: 16 decoded bytes are too few, and the 33 of the next row too
        // many.
        QTest::newRow("too short") << QString::fromLatin1(QByteArray(16, 'k').toBase64());
        QTest::newRow("too long") << QString::fromLatin1(QByteArray(33, 'k').toBase64());
        QTest::newRow("empty") << QString();
    }
    void malformedIdentityIsNamed()
    {
        QFETCH(QString, identity);
        const Run run = tool({QStringLiteral("verify"), identity, archivePath});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("is no publisher identity")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("does not verify")), qPrintable(run.err));
    }

    void wellFormedStrangerDoesNotVerify()
    {
        // The identity of a newly made key has the right form but didn't sign the archive, so the
        // check gets as far as the signature.
        const QString stranger = UpdateSignature::identityOfPrivateKey(UpdateSignature::generatePrivateKeyPem());
        const Run run = tool({QStringLiteral("verify"), stranger, archivePath});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("the signature does not verify")), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestSignUpdateTool)
#include "tst_sign_update_tool.moc"
