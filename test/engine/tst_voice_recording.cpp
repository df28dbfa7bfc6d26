/*
 * Checks the rules of voice recording that need no audio hardware: how the elapsed-time text
 * advances, which input device is picked, and which settings and path a recording gets. The first
 * two tests run once for each row of their _data twin; the last runs once.
 */
#include "feature/chat/model/voice_recording.h"

#include <QtTest>

using namespace voice_recording;

class TestVoiceRecording : public QObject {
    Q_OBJECT
private slots:
    void eachTickCountsOneSecond_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("seconds");
        QTest::newRow("first") << "0:00" << "0:01" << 1;
        QTest::newRow("leading zero below ten") << "0:08" << "0:09" << 9;
        QTest::newRow("ten has none") << "0:09" << "0:10" << 10;
        QTest::newRow("last counted second") << "0:58" << "0:59" << 59;
        // The text does not roll over to a minute: "0:59" becomes "0:60", and this is the one row
        // whose count passes maxSeconds.
        QTest::newRow("the tick that ends it") << "0:59" << "0:60" << 60;
    }
    void eachTickCountsOneSecond()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, seconds);
        const Tick tick = nextTick(before);
        QCOMPARE(tick.text, after);
        QCOMPARE(tick.seconds, seconds);
        // The rows for 59 and 60 together pin maxSeconds to 59: 59 must not exceed it and 60 must.
        QCOMPARE(tick.seconds > maxSeconds, seconds == 60);
    }

    void theLastInputWithoutVirtualInItsLabelIsUsed_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("last real one") << QStringList{"Built-in Microphone", "USB Headset", "virtual cable"} << "USB Headset";
        QTest::newRow("only virtual ones") << QStringList{"virtual one", "my virtual mic"} << "";
        QTest::newRow("none at all") << QStringList{} << "";
        // The match on "virtual" is case-sensitive, so this label counts as real and wins by being
        // last.
        QTest::newRow("capitalised Virtual is a real label") << QStringList{"Built-in Microphone", "Virtual Input"} << "Virtual Input";
    }
    void theLastInputWithoutVirtualInItsLabelIsUsed()
    {
        QFETCH(QStringList, labels);
        QFETCH(QString, chosen);
        QList<InputDevice> devices;
        for (const QString &label : labels)
            devices.append({label.toLower().replace(QLatin1Char(' '), QLatin1Char('_')), label});
        const auto device = lastRealInputDevice(devices);
        // No device becomes a null string, which compares equal to the empty text in the rows that
        // expect none.
        QCOMPARE(device ? device->label : QString(), chosen);
    }

    void recordsAacLcAtTheFixedSettingsIntoTheOneFile()
    {
        const InputDevice microphone{QStringLiteral("mic"), QStringLiteral("Microphone")};
        const RecordConfig config = recordConfig(microphone);
        QVERIFY(config.encoder == AudioEncoder::aacLc);
        QCOMPARE(config.bitRate, 128000);
        QCOMPARE(config.sampleRate, 44100);
        QCOMPARE(config.numChannels, 2);
        QCOMPARE(config.device, std::optional<InputDevice>(microphone));
        QCOMPARE(recordingPath(QStringLiteral("/support")), QStringLiteral("/support/record_audio_for_search.m4a"));
    }
};

QTEST_GUILESS_MAIN(TestVoiceRecording)
#include "tst_voice_recording.moc"
