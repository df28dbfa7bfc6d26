/*
 * Checks how library keys are deciphered and enciphered, with fixed cipher texts for each outcome
 * and one round trip. A table of rows feeds a single test body, which either compares the plain
 * text or looks for a given phrase in the thrown TextError. The rows follow the stages at which
 * input can be refused: key and IV length, Base64, block size, padding, UTF-8 and control
 * characters. Error texts must also keep the key out.
 */
#include "core/text_error.h"
#include "data/helper/libraries.h"
#include "data/helper/library_cipher.h"

#include <QtTest>

namespace {
// Exactly 32 and 16 ASCII characters, the lengths the cipher code insists on. Changing either
// value would invalidate the fixed cipher texts below.
const QString demoKey = QStringLiteral("tolvik-demo-library-cipher-key32");
const QString demoIv = QStringLiteral("tolvik-demo-iv16");
} // namespace

class TestLibraryCipher : public QObject {
    Q_OBJECT
private slots:
    void deciphers_data()
    {
        QTest::addColumn<QString>("cipherText");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("plain");
        // An empty failure means the row must decipher to plain; otherwise it is a phrase the
        // error text has to contain, and plain is ignored.
        QTest::addColumn<QString>("failure");

        QTest::newRow("the bundled header's key") << "Jjin7/RUu9VH0gMv8zqqEtr6RI6M4MMUU7UNSfpWTh0=" << demoKey << demoIv
                                                  << "sk-tolvik-demo-0000000000000000" << "";
        QTest::newRow("non-ASCII text") << "3rVYcX1PHRwXt8sCmYNCFg==" << demoKey << demoIv << "مفتاح-ğ" << "";
        QTest::newRow("malformed UTF-8") << "xvqn2a7oy+M4dh942hDeHw==" << demoKey << demoIv << ""
                                         << "deciphers to bytes that are not UTF-8 text";
        QTest::newRow("a line break in the key") << "IO7VqWiqscqZgqL1CbxKiVFPs/mqnJWMUfoOqkrIF0Q=" << demoKey << demoIv << ""
                                                 << "deciphers to text with control characters";
        QTest::newRow("padding only: an empty key") << "CxkD8EIXJm7ZuIJP5sF8SA==" << demoKey << demoIv << "" << "";
        // The same text as in the row above without its two "=" signs: missing Base64 padding is
        // accepted, while the line break three rows down is not.
        QTest::newRow("unpadded Base64") << "CxkD8EIXJm7ZuIJP5sF8SA" << demoKey << demoIv << "" << "";
        QTest::newRow("wrong padding") << "zLJhWYVAvRarp/YJUKZoaA==" << demoKey << demoIv << "" << "bad padding";
        QTest::newRow("bad Base64") << "not base64!" << demoKey << demoIv << "" << "not standard Base64";
        QTest::newRow("Base64 with a line break") << "CxkD8EIXJm7ZuIJP5sF8SA==\n" << demoKey << demoIv << "" << "not standard Base64";
        // These 16 Base64 characters end in two padding signs and so decode to 10 bytes, short of
        // one 16-byte block.
        QTest::newRow("not whole blocks") << "AAECAwQFBgcICQ==" << demoKey << demoIv << "" << "not a whole number of 16-byte blocks";
        QTest::newRow("empty cipher text") << "" << demoKey << demoIv << "" << "not a whole number of 16-byte blocks";
        QTest::newRow("key too short") << "CxkD8EIXJm7ZuIJP5sF8SA==" << "short" << demoIv << ""
                                       << "libraryCipherKey must be exactly 32 ASCII characters";
        QTest::newRow("key not configured") << "CxkD8EIXJm7ZuIJP5sF8SA==" << "" << demoIv << ""
                                            << "libraryCipherKey must be exactly 32 ASCII characters";
        // The first letter is a single QChar but two bytes in UTF-8, so a check that merely
        // counted characters would let this key through.
        QTest::newRow("32 characters but not ASCII") << "CxkD8EIXJm7ZuIJP5sF8SA==" << "ğolvik-demo-library-cipher-key32"
                                                     << demoIv << "" << "libraryCipherKey must be exactly 32 ASCII characters";
        QTest::newRow("IV too long") << "CxkD8EIXJm7ZuIJP5sF8SA==" << demoKey << "tolvik-demo-iv16!" << ""
                                     << "libraryCipherIv must be exactly 16 ASCII characters";
    }

    void deciphers()
    {
        QFETCH(QString, cipherText);
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, plain);
        QFETCH(QString, failure);
        // Construction stands outside the try block, so a bad key or IV has to be reported by the
        // deciphering call, not by the constructor.
        LibraryRensko library(key, iv);
        try {
            const QString result = library.loadEncrpteValue(cipherText);
            QVERIFY2(failure.isEmpty(), "a failure was expected");
            QCOMPARE(result, plain);
        } catch (const TextError &error) {
            QVERIFY2(!failure.isEmpty() && error.text().contains(failure), qPrintable(error.text()));
            // An error may be shown or logged, so it must not quote the key. The empty key is
            // exempt because every string contains the empty string.
            QVERIFY(!error.text().contains(key) || key.isEmpty());
        }
    }

    void enciphersWhatDeciphers()
    {
        // The last character lies outside the 16-bit range and takes two QChars, so the round trip
        // also covers surrogate pairs.
        const QString key = QStringLiteral("sk-ünïcode-key-\U0001F511");
        const QString cipherText = encipherLibraryKey(key, demoKey, demoIv);
        QCOMPARE(decipherLibraryKey(cipherText, demoKey, demoIv), key);
        // This key has the required 32 characters too, so it passes the length check and fails in
        // the deciphering itself.
        QVERIFY_THROWS_EXCEPTION(TextError, decipherLibraryKey(cipherText, QStringLiteral("another-library-cipher-key-of-32"), demoIv));
    }
};

QTEST_GUILESS_MAIN(TestLibraryCipher)
#include "tst_library_cipher.moc"
