/*
 * Records from a virtual PulseAudio microphone with the real recorder and then parses the
 * resulting file, so that the encoder settings are confirmed from the MPEG-4 container and not
 * from what the recorder claims. The small box reader at the top gathers brand, channels, sample
 * rate, codec type and bit rate into one struct. The tests cover device choice, a normal
 * recording, release in mid-recording, repeated use and refused starts. Without a sound server the
 * whole class is skipped.
 */
#include "audio_recorder/qt_audio_recorder.h"
#include "core/text_error.h"
#include "feature/chat/model/voice_recording.h"
#include "support/pulse_audio_server.h"
#include "support/task_outcome.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

// What the MPEG-4 container says about its audio track.
struct Mpeg4Audio {
    // Four characters including padding, so "M4A " keeps its trailing blank.
    QByteArray majorBrand;
    int channels = 0;
    // Stays 0 when no audio track was found, which the tests use as the sign of an unfinished or
    // missing file.
    int sampleRate = 0;
    int objectType = 0; // 2: AAC-LC
    quint32 averageBitRate = 0;
};

// Big-endian read; the caller must make sure that four bytes are there. The quint8 casts matter
// because char may be signed, and a byte such as 0xAC would otherwise spread ones into the higher
// bits. Bytes 00 00 AC 44 give 44100.
quint32 be32(const QByteArray &data, qsizetype at)
{
    return (quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16) | (quint32(quint8(data[at + 2])) << 8)
        | quint32(quint8(data[at + 3]));
}

quint16 be16(const QByteArray &data, qsizetype at)
{
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

// Reads an MP4 descriptor's tag and length; `at` moves past them.
int descriptor(const QByteArray &d, qsizetype &at)
{
    const int tag = quint8(d[at++]);
    // The length takes one to four bytes, and a set high bit means another follows. For 80 80 80
    // 22 all four are read, for a plain 22 just one. The length itself is dropped, since the
    // reader goes straight on to the content.
    for (int i = 0; i < 4 && (quint8(d[at++]) & 0x80); ++i) {
    }
    return tag;
}

// Walks the boxes between at and end and calls itself for those that contain others. Each box
// starts with a four-byte size, which counts its own eight-byte header, and a four-byte type.
// Unknown types are stepped over, and values already found stay in out when the walk stops early.
void readBoxes(const QByteArray &d, qsizetype at, qsizetype end, Mpeg4Audio &out)
{
    while (at + 8 <= end) {
        const qsizetype size = be32(d, at);
        const QByteArray type = d.mid(at + 4, 4);
        // A size below 8 would not get past the header, and 0 would loop forever. A box reaching
        // beyond its parent, as in a file cut short, ends the walk at this level too.
        if (size < 8 || at + size > end)
            return;
        const qsizetype body = at + 8;
        if (type == "ftyp") {
            out.majorBrand = d.mid(body, 4);
        } else if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            readBoxes(d, body, at + size, out);
        } else if (type == "stsd") {
            // Version, flags and entry count take eight bytes before the first entry.
            readBoxes(d, body + 8, at + size, out);
        } else if (type == "mp4a") {
            // The audio entry has 28 bytes of fixed fields, with the channel count at 16 and the
            // sample rate at 24; the child boxes, esds among them, follow.
            out.channels = be16(d, body + 16);
            // The rate is 16.16 fixed point: 0xAC440000 shifted right by 16 is 44100.
            out.sampleRate = int(be32(d, body + 24) >> 16);
            readBoxes(d, body + 28, at + size, out);
        } else if (type == "esds") {
            // Skips version and flags. The descriptors then nest in a fixed order, 0x03, 0x04,
            // 0x05, and any other tag ends the reading.
            qsizetype p = body + 4;
            if (descriptor(d, p) != 0x03)
                return;
            p += 3; // elementary stream id, flags
            if (descriptor(d, p) != 0x04)
                return;
            p += 1 + 1 + 3 + 4; // object type, stream type, buffer size, maximum bit rate
            out.averageBitRate = be32(d, p);
            p += 4;
            if (descriptor(d, p) != 0x05)
                return;
            // The object type is the top five bits: 0x12 shifted right by 3 gives 2, AAC-LC.
            out.objectType = quint8(d[p]) >> 3;
        }
        at += size;
    }
}

// A file that cannot be opened gives the zeroed struct, so a test can call this repeatedly until
// the file is complete.
Mpeg4Audio readMpeg4Audio(const QString &path)
{
    QFile file(path);
    Mpeg4Audio audio;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        readBoxes(data, 0, data.size(), audio);
    }
    return audio;
}

} // namespace

class TestVoiceRecorder : public QObject {
    Q_OBJECT
    std::optional<PulseAudioServer> pulse;
    // Shared by all the tests, so each records under a name or subfolder of its own.
    QTemporaryDir dir;

    // Gives back what stop reports, which is the path of the finished file.
    QString recordOneSecond(QtAudioRecorder &recorder, const RecordConfig &config, const QString &path)
    {
        QCoro::waitFor(recorder.start(config, path));
        // The length of the recording, not a wait for something to happen.
        QTest::qWait(1000);
        return QCoro::waitFor(recorder.stop());
    }

private slots:
    void initTestCase()
    {
        pulse.emplace();
        if (!pulse->isRunning())
            QSKIP(qPrintable(QStringLiteral("no audio input can exist here: ") + pulse->failure()));
    }

    void listsInputsAndPicksTheLastOneThatIsNotVirtual()
    {
        QtAudioRecorder recorder;
        const QList<InputDevice> devices = recorder.listInputDevices();
        const InputDevice microphone{QLatin1String(PulseAudioServer::microphoneId), QLatin1String(PulseAudioServer::microphoneLabel)};
        const InputDevice virtualInput{QLatin1String(PulseAudioServer::virtualId), QLatin1String(PulseAudioServer::virtualLabel)};
        QVERIFY2(devices.contains(microphone), qPrintable(QStringLiteral("inputs: %1").arg(devices.size())));
        // The virtual input must come last in the list. Only then does picking the microphone show
        // that the label was considered and not just the position.
        QVERIFY(devices.indexOf(virtualInput) > devices.indexOf(microphone));
        QCOMPARE(voice_recording::lastRealInputDevice(devices), std::optional<InputDevice>(microphone));
        QVERIFY(recorder.hasPermission());
    }

    void recordsAacLcInMpeg4AtExactlyThePathAskedFor()
    {
        QtAudioRecorder recorder;
        QSignalSpy states(&recorder, &AudioRecorder::stateChanged);
        const QString path = voice_recording::recordingPath(dir.path());
        const auto device = voice_recording::lastRealInputDevice(recorder.listInputDevices());
        QCOMPARE(recordOneSecond(recorder, voice_recording::recordConfig(device), path), path);

        // Nothing may be left beside the recording, such as a temporary file. This relies on
        // running before the tests that write other files into the top of the same folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("record_audio_for_search.m4a")});
        const Mpeg4Audio audio = readMpeg4Audio(path);
        QVERIFY2(QByteArrayList({"mp42", "mp41", "isom", "M4A "}).contains(audio.majorBrand), audio.majorBrand.constData());
        QCOMPARE(audio.objectType, 2);
        QCOMPARE(audio.sampleRate, 44100);
        QCOMPARE(audio.channels, 2);
        // An encoder only approximates the requested 128000, so 16000 either way is allowed.
        QVERIFY2(audio.averageBitRate > 112000 && audio.averageBitRate < 144000, qPrintable(QString::number(audio.averageBitRate)));

        // One change to Recording and one to Stopped, with no repeats or states in between.
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).at(0).value<AudioRecorder::State>(), AudioRecorder::State::Recording);
        QCOMPARE(states.at(1).at(0).value<AudioRecorder::State>(), AudioRecorder::State::Stopped);
        QCOMPARE(recorder.state(), AudioRecorder::State::Stopped);
    }

    void releaseWhileRecordingStillLeavesAWholeFile()
    {
        QtAudioRecorder recorder;
        QSignalSpy states(&recorder, &AudioRecorder::stateChanged);
        const QString path = dir.filePath(QStringLiteral("released/") + voice_recording::fileName);
        // The recorder does not create folders; a start into a missing one fails, as a later test
        // shows.
        QDir().mkpath(QFileInfo(path).path());
        QCoro::waitFor(recorder.start(voice_recording::recordConfig(std::nullopt), path));
        QTest::qWait(500);
        recorder.release();
        QTRY_COMPARE(recorder.state(), AudioRecorder::State::Stopped);
        // The sample rate becomes readable once the container's index has been written, so polling
        // the file shows that it was completed after release.
        QTRY_COMPARE(readMpeg4Audio(path).sampleRate, 44100);
    }

    void aSecondStartWhileRecordingIsRefused()
    {
        QtAudioRecorder recorder;
        const QString path = dir.filePath(QStringLiteral("twice.m4a"));
        QCoro::waitFor(recorder.start(voice_recording::recordConfig(std::nullopt), path));
        // The refusal must leave the running recording alone: stop still delivers its path
        // afterwards.
        QCOMPARE(failureOf(recorder.start(voice_recording::recordConfig(std::nullopt), path)),
                 QStringLiteral("a recording is already running"));
        QCOMPARE(QCoro::waitFor(recorder.stop()), path);
    }

    void everyRecordingInARowHoldsSound()
    {
        QtAudioRecorder recorder;
        const QString path = dir.filePath(QStringLiteral("row.m4a"));
        for (int round = 0; round < 4; ++round) {
            // Removes the previous round's file, which could otherwise pass the check for a round
            // that wrote nothing.
            QFile::remove(path);
            QCOMPARE(recordOneSecond(recorder, voice_recording::recordConfig(std::nullopt), path), path);
            // The same recorder is used for all four rounds, so it must be able to start again
            // after a release.
            recorder.release();
            QCOMPARE(readMpeg4Audio(path).sampleRate, 44100);
        }
    }

    void aRecordingThatCannotStartFailsWithTheReasonAndReportsNoState()
    {
        QtAudioRecorder recorder;
        QSignalSpy states(&recorder, &AudioRecorder::stateChanged);
        const QString failure = failureOf(recorder.start(voice_recording::recordConfig(std::nullopt),
                                                         dir.filePath(QStringLiteral("no/such/folder/x.m4a"))));
        // The reason has to name the folder, so that it can be told apart from a device or encoder
        // failure.
        QVERIFY2(failure.contains(QLatin1String("no/such/folder")), qPrintable(failure));
        QCOMPARE(states.size(), 0);
        QCOMPARE(recorder.state(), AudioRecorder::State::Stopped);
        // After a failed start there is nothing to stop, and stop answers with an empty path
        // instead of waiting.
        QCOMPARE(QCoro::waitFor(recorder.stop()), QString());
    }

    void stopWithoutARecordingGivesNothing()
    {
        QtAudioRecorder recorder;
        QCOMPARE(QCoro::waitFor(recorder.stop()), QString());
        recorder.release();
    }
};

QTEST_GUILESS_MAIN(TestVoiceRecorder)
#include "tst_voice_recorder.moc"
