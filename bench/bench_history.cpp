// The conversation history's costs on the window's thread. A search over 1,000,000 stored messages must
// cost at most twice the same search over 100,000 and leave no gap over 16 ms between ticks of a 1 ms
// timer; an answer streamed at 200 pieces a second with saving on, each commit held 50 ms as on a slow
// disk, must leave no such gap either.
#include "data/history/history_database.h"
#include "data/history/history_schema.h"
#include "data/history/history_store.h"
#include "data/history/history_text.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/bloc/history_recorder.h"
#include "feature/chat/view/components/chat_events.h"
#include "feature/chat/view/components/massage_list.h"
#include "support/chat_fixture.h"
#include "support/stand_in.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>
#include <time.h>

namespace {

// ---- The stored messages: four languages, words drawn with a Zipf-like spread ----

// Common words first: a word's weight falls with its rank. Arabic words carry their harakat, which
// a third of the messages keep.
const QStringList english = QStringLiteral(
    "the to and of a in is it you that for on with this be can are as your not have or at if will "
    "do an by from but so we more what use about which how one all there when they file code would like "
    "time make need data example also function just should value other some then into these first new "
    "model learning machine answer question text list each error write change name line work way number "
    "set table help language system user run app case order test page simple step python build version "
    "server memory thread search window point string result word message problem image chart query")
                                .split(QLatin1Char(' '));
const QStringList arabic = QStringLiteral(
    "فِي مِنْ عَلَى إِلَى أَنْ هَذَا الَّتِي الَّذِي مَعَ كَانَ عَنْ هُوَ يُمْكِنُ كُلَّ بَيْنَ ذَلِكَ بَعْدَ عِنْدَ "
    "لَكِنْ أَوْ مَا هَلْ نَعَمْ شُكْرًا مَكْتَبَة كِتَاب الْعِلْم اللُّغَة الْعَرَبِيَّة السُّؤَال الْجَوَاب مِثَال "
    "البَرْنَامَج الْمَلَفّ الْبَيَانَات الْوَقْت الطَّرِيقَة النَّتِيجَة الْمُشْكِلَة الْحَلّ الصُّورَة الرِّسَالَة "
    "الْكَلِمَة الْجُمْلَة الْقَائِمَة الْخَادِم الذَّاكِرَة الْبَحْث النَّافِذَة التَّعَلُّم الْآلَة الشَّبَكَة")
                               .split(QLatin1Char(' '));
const QStringList turkish = QStringLiteral(
    "bir ve bu için de da ile çok daha gibi ne ben sen o biz nasıl neden evet hayır teşekkürler "
    "dosya kod örnek soru cevap zaman değer liste hata yazı değişiklik satır çalışma yol sayı tablo "
    "yardım dil sistem kullanıcı uygulama sıra sayfa basit adım sürüm sunucu bellek arama pencere "
    "sonuç kelime mesaj sorun resim öğrenme makine çözüm şimdi güzel")
                                .split(QLatin1Char(' '));
const QStringList twi = QStringLiteral(
    "na wɔ sɛ no a mɛ wo ɔno yɛn mo wɔn eyi saa nso bi ɛna anaa deɛ ɛyɛ bɛyɛ ka kɔ ba hwɛ te "
    "nim pɛ adwuma nsɛm asɛmmisa mmuae kasa nhoma krataa bere kwan nkyerɛkyerɛ nnipa efie sika "
    "nneɛma ɔkwan adesua mfonini dwumadie nsakraeɛ nkontabuo kɔmputa ntɛm yiye medaase aane daabi")
                            .split(QLatin1Char(' '));

// Never drawn from a list: planted in 20 messages of any file, as a word met in a few conversations.
constexpr int rareMessages = 20;
const QString rareWord = QStringLiteral("serendipity");

// Made-up words for the long tail of the vocabulary, a few thousand per language.
QStringList tail(const QStringList &syllables, int count, std::mt19937 &random)
{
    QStringList out;
    std::uniform_int_distribution<int> pick(0, int(syllables.size()) - 1);
    std::uniform_int_distribution<int> length(2, 4);
    for (int i = 0; i < count; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += syllables[pick(random)];
        out.append(word);
    }
    return out;
}

QString stripMarks(const QString &word)
{
    QString out;
    for (const QChar c : word) {
        if (c.unicode() < 0x064B || c.unicode() > 0x0652)
            out.append(c);
    }
    return out;
}

// One language's words and their cumulative Zipf weights.
struct Vocabulary {
    QStringList words;
    std::vector<double> cumulative;

    Vocabulary(QStringList common, const QStringList &syllables, std::mt19937 &random)
        : words(std::move(common))
    {
        words += tail(syllables, 4000, random);
        double sum = 0;
        for (int rank = 1; rank <= words.size(); ++rank)
            cumulative.push_back(sum += 1.0 / rank);
    }
    const QString &draw(std::mt19937 &random) const
    {
        const double at = std::uniform_real_distribution<double>(0, cumulative.back())(random);
        const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), at);
        return words[std::min<qsizetype>(it - cumulative.begin(), words.size() - 1)];
    }
};

struct Writer {
    std::mt19937 random{20261217};
    std::vector<Vocabulary> languages;
    std::discrete_distribution<int> languageOf{55, 20, 15, 10};

    Writer()
    {
        const QStringList latin = QStringLiteral("ka re mo ti la ne so vi ru pe da lo mi fa te").split(QLatin1Char(' '));
        const QStringList arabicSyllables = QStringLiteral("كا ري مو تي لا نَ سو في رُ بي دا لو مي فا تِ").split(QLatin1Char(' '));
        const QStringList turkishSyllables = QStringLiteral("ka re mö tı la ne şo vi ru pe da lo mi fa çe").split(QLatin1Char(' '));
        const QStringList twiSyllables = QStringLiteral("ka rɛ mɔ ti la ne so wi ru pɛ da lɔ mi fa tɛ").split(QLatin1Char(' '));
        languages.emplace_back(english, latin, random);
        languages.emplace_back(arabic, arabicSyllables, random);
        languages.emplace_back(turkish, turkishSyllables, random);
        languages.emplace_back(twi, twiSyllables, random);
    }

    QString message(int language, int minWords, int maxWords)
    {
        const Vocabulary &words = languages[language];
        const int count = std::uniform_int_distribution<int>(minWords, maxWords)(random);
        const bool keepMarks = language == 1 && random() % 3 == 0;
        QString out;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += i % 12 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
            const QString &word = words.draw(random);
            out += keepMarks || language != 1 ? word : stripMarks(word);
        }
        return out + QChar(language == 1 ? u'؟' : u'.');
    }
};

constexpr int messagesPerConversation = 100;
// Raised when the messages written change, so older cached files are not reused.
constexpr int fixtureVersion = 3;

// Writes `conversations` conversations of 100 messages in one transaction with the rows the app writes.
void buildFixture(const QString &path, int conversations)
{
    QFile::remove(path);
    HistoryDatabase history = HistoryDatabase::open(path);
    SqliteDb &db = history.db();
    db.exec("PRAGMA synchronous=OFF");
    db.exec("BEGIN");
    SqliteStatement addConversation = db.prepare(
        "INSERT INTO conversations(uid, assistant, library_label, language, title, created_at, updated_at)"
        " VALUES(?, ?, '', ?, ?, ?, ?)");
    SqliteStatement addShown = db.prepare("INSERT INTO shown_messages(conversation_id, position, sender, content, lang)"
                                          " VALUES(?, ?, ?, ?, ?)");
    SqliteStatement addIndex = db.prepare("INSERT INTO message_index(rowid, body) VALUES(?, ?)");
    SqliteStatement addSent = db.prepare("INSERT INTO sent_entries(conversation_id, position, role, content)"
                                         " VALUES(?, ?, ?, ?)");
    Writer writer;
    const char *const codes[] = {"en", "ar", "tr", "tw"};
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int c = 0; c < conversations; ++c) {
        const int language = writer.languageOf(writer.random);
        const QString lang = QLatin1String(codes[language]);
        const bool isPrivate = c % 10 == 9;
        const qint64 at = start + qint64(c) * 3'600'000;
        QList<QString> texts;
        for (int m = 0; m < messagesPerConversation; ++m)
            texts.append(m % 2 == 0 ? writer.message(language, 5, 15) : writer.message(language, 15, 40));
        if (c % (conversations / rareMessages) == conversations / rareMessages / 2)
            texts[41] += QLatin1Char(' ') + rareWord;
        addConversation
            .bindAll({QStringLiteral("bench-%1").arg(c), historyAssistantName(isPrivate ? HistoryAssistant::private_
                                                                                        : HistoryAssistant::smart),
                      lang, HistoryText::title(texts.first()), at, at + messagesPerConversation * 60'000})
            .run();
        const qint64 id = db.lastInsertId();
        addSent.bindAll({id, 0, QStringLiteral("system"), QStringLiteral("You are a helpful assistant.")}).run();
        for (int m = 0; m < messagesPerConversation; ++m) {
            const int sender = m % 2;
            addShown.bindAll({id, m, sender, texts[m], sender ? lang : QString()}).run();
            addIndex.bindAll({db.lastInsertId(), HistoryText::normalized(texts[m])}).run();
            addSent.bindAll({id, m + 1, sender ? QStringLiteral("assistant") : QStringLiteral("user"), texts[m]}).run();
        }
    }
    db.exec("COMMIT");
    db.exec("INSERT INTO message_index(message_index) VALUES('optimize')");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The file of `conversations` conversations, built on first use and kept in the build tree, named after
// the layout's version so a change of the layout builds a fresh one.
QString fixture(int conversations)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/history-fixtures");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/schema%1-fixture%2-%3.sqlite")
                                      .arg(HistorySchema::migrations().size())
                                      .arg(fixtureVersion)
                                      .arg(conversations);
    if (!QFile::exists(path)) {
        const QString building = path + QStringLiteral(".building");
        QElapsedTimer clock;
        clock.start();
        buildFixture(building, conversations);
        QFile::rename(building, path);
        fprintf(stderr, "built %s in %.1f s\n", qPrintable(path), clock.elapsed() / 1000.0);
    }
    return path;
}

// ---- The longest gap between ticks of a 1 ms timer on the window's thread ----

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Time this thread has spent ready to run but waiting for a core (Linux schedstat, second field).
qint64 threadRunQueueNs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Besides the longest wall-clock gap, the most processor time the thread used between two ticks, and the
// longest gap less the time the thread waited for a core: on a shared machine (here the stand-in, the
// network and writer threads share two cores with it) a gap also holds time the app did not ask for.
class GapWatch {
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 cpu = threadCpuNs();
            const qint64 queued = threadRunQueueNs();
            if (m_clock.isValid()) {
                const qint64 gap = m_clock.nsecsElapsed();
                m_longest = std::max(m_longest, gap);
                m_busiest = std::max(m_busiest, cpu - m_cpu);
                m_longestOwn = std::max(m_longestOwn, gap - (queued - m_queued));
                m_over16 += gap > 16'000'000 ? 1 : 0;
                ++m_ticks;
            }
            m_clock.start();
            m_cpu = cpu;
            m_queued = queued;
        });
        m_timer.start(1);
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double busiestMs() const { return double(m_busiest) / 1e6; }
    double longestOwnMs() const { return double(m_longestOwn) / 1e6; }
    int gapsOver16() const { return m_over16; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_cpu = 0;
    qint64 m_longest = 0;
    qint64 m_busiest = 0;
    qint64 m_queued = 0;
    qint64 m_longestOwn = 0;
    int m_over16 = 0;
    int m_ticks = 0;
};

// ---- Search ----

const QStringList queries{
    rareWord,
    QStringLiteral("the"),
    QStringLiteral("مَكْتَبَة"),
    QStringLiteral("مكتبة"),
    QStringLiteral("machine learning"),
};

std::map<int, double> msPer100k; // by query

// Arguments: the query's position in `queries`, the number of stored messages.
void search(benchmark::State &run)
{
    const QString typed = queries[run.range(0)];
    const int messages = int(run.range(1));
    // Nothing is written: the store only reads the cached file.
    HistoryStore store(fixture(messages / messagesPerConversation));
    store.open();
    const int found = int(QCoro::waitFor(store.search(HistoryAssistant::smart, typed)).size());
    GapWatch gaps;
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : run) {
        clock.start();
        const auto rows = QCoro::waitFor(store.search(HistoryAssistant::smart, typed));
        total += clock.nsecsElapsed();
        benchmark::DoNotOptimize(rows);
    }
    const double ms = double(total) / 1e6 / double(run.iterations());
    run.counters["msPerSearch"] = ms;
    run.counters["longestGapMs"] = gaps.longestMs();
    run.counters["busiestGapMs"] = gaps.busiestMs();
    run.counters["longestOwnGapMs"] = gaps.longestOwnMs();
    run.counters["conversationsFound"] = found;
    if (messages == 100'000)
        msPer100k[int(run.range(0))] = ms;
    else if (msPer100k.count(int(run.range(0))))
        run.counters["ratioTo100k"] = ms / msPer100k[int(run.range(0))];
}

// ---- Streaming with saving on, on a slow disk ----

// A chat against the stand-in, answers streamed a word every 5 ms, shown in the list as on screen and
// recorded into a store whose every commit takes 50 ms more (for comparison: no delay, and saving off). Questions follow each other at once, so
// the saves of one answer overlap the pieces of the next.
void streamWithSaving(benchmark::State &run)
{
    StandIn standIn;
    if (!standIn.isRunning()) {
        run.SkipWithError("the stand-in did not start");
        return;
    }
    standIn.setFault(QStringLiteral("/v1/chat/completions"), QStringLiteral("slow-drip:5"));
    const int rounds = int(run.range(0));
    const int commitDelayMs = int(run.range(1));
    for (auto _ : run) {
        ChatFixture chat(standIn.baseUrl(), QStringLiteral("en"));
        HistoryStore store(QDir(chat.env.folder()).filePath(QStringLiteral("conversations.sqlite")));
        std::atomic<int> commits = 0;
        store.setBeforeCommit([&commits, commitDelayMs] {
            ++commits;
            QThread::msleep(commitDelayMs);
        });
        store.open();
        HistoryRecorder recorder(store, QStringLiteral("en"));
        ChatEvents events(*chat.bloc);
        MassageList list(events, chat.env.scope());
        list.resize(1100, 700);
        list.show();
        list.setState(chat.state());
        QObject::connect(chat.bloc.get(), &ChatBloc::stateChanged, &list, &MassageList::setState);
        if (commitDelayMs >= 0)
            QObject::connect(chat.bloc.get(), &ChatBloc::stateChanged, &recorder, &HistoryRecorder::record);
        if (!chat.runUntilMessages(1, 60000)) {
            run.SkipWithError("no opening answer");
            return;
        }
        Writer writer;
        // One short answer in each language first: the first text of a script loads its fonts.
        for (int language = 0; language < 4; ++language) {
            chat.bloc->add(SendMassage{.content = writer.message(language, 10, 10)});
            if (!chat.runUntilMessages(3 + 2 * language, 60000)) {
                run.SkipWithError("a warm-up answer did not arrive");
                return;
            }
        }
        const int before = int(chat.state().massagesDorvi.size());
        QCoro::waitFor(store.settled());
        const int commitsBefore = commits;
        GapWatch gaps;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            // The stand-in answers with the question's words, one piece each.
            chat.bloc->add(SendMassage{.content = writer.message(round % 4, 100, 100)});
            if (!chat.runUntilMessages(before + 2 * (round + 1), 60000)) {
                run.SkipWithError("an answer did not arrive");
                return;
            }
        }
        const double streamedMs = double(clock.elapsed());
        const double longest = gaps.longestMs();
        const double busiest = gaps.busiestMs();
        const double longestOwn = gaps.longestOwnMs();
        const int over16 = gaps.gapsOver16();
        const int ticks = gaps.ticks();
        QCoro::waitFor(store.settled());
        run.counters["longestGapMs"] = longest;
        run.counters["busiestGapMs"] = busiest;
        run.counters["longestOwnGapMs"] = longestOwn;
        run.counters["gapsOver16"] = over16;
        run.counters["ticks"] = ticks;
        run.counters["commits"] = commits - commitsBefore;
        run.counters["answers"] = rounds;
        run.counters["streamedS"] = streamedMs / 1000.0;
        run.counters["piecesPerS"] = rounds * 100 / (streamedMs / 1000.0);
    }
}

// The floor: the same watch over an event loop with nothing to do. A gap here is the machine's, not the
// app's: the process was not given a core on time.
void idleLoop(benchmark::State &run)
{
    for (auto _ : run) {
        GapWatch gaps;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        run.counters["longestGapMs"] = gaps.longestMs();
        run.counters["longestOwnGapMs"] = gaps.longestOwnMs();
        run.counters["gapsOver16"] = gaps.gapsOver16();
        run.counters["ticks"] = gaps.ticks();
    }
}

} // namespace

BENCHMARK(search)
    ->ArgNames({"query", "messages"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK(streamWithSaving)
    ->ArgNames({"answers", "commitDelayMs"})
    ->Args({8, 50})
    ->Args({8, 0})
    ->Args({8, -1})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(idleLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
