// Loading a large prompt library and answering menu queries: a query must not walk every item.
#include "core/text_error.h"
#include "data/helper/libraries.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// `items` templates spread over 20 categories × 10 folders × 10 sub-folders.
QString document(int items)
{
    // The array opens with a null entry, so it holds items + 1 elements and template i sits at
    // index i + 1.
    QJsonArray array{QJsonValue::Null};
    for (int i = 0; i < items; ++i) {
        // The divisors work like digits of i: item 4321 gets Category 1, Folder 6 (216 % 10) and
        // Sub 1 (21 % 10). Paths repeat after 2,000 items, so 10,000 items put 5 in each
        // sub-folder and 100,000 put 50.
        const QJsonArray tags{QStringLiteral("Category %1").arg(i % 20), QStringLiteral("Folder %1").arg(i / 20 % 10),
                              QStringLiteral("Sub %1").arg(i / 200 % 10)};
        array.append(QJsonObject{{QStringLiteral("act"), QStringLiteral("Template %1").arg(i)},
                                 {QStringLiteral("cmd"), QStringLiteral("Title %1").arg(i)},
                                 {QStringLiteral("enable"), i % 17 != 0},
                                 {QStringLiteral("prompt"), QStringLiteral("Write about #Topic=Item %1#").arg(i)},
                                 {QStringLiteral("tags"), tags}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The caller owns the returned library and must delete it.
LibraryRensko *loaded(int items)
{
    auto *library = new LibraryRensko(QStringLiteral("tolvik-demo-library-cipher-key32"), QStringLiteral("tolvik-demo-iv16"));
    library->loadFromDocument(document(items), {});
    return library;
}

void BM_LoadLibrary(benchmark::State &state)
{
    // Built once outside the loop, so the timing covers constructing, loading and destroying a
    // library but not generating its JSON.
    const QString text = document(int(state.range(0)));
    for (auto _ : state) {
        LibraryRensko library(QStringLiteral("tolvik-demo-library-cipher-key32"), QStringLiteral("tolvik-demo-iv16"));
        library.loadFromDocument(text, {});
        benchmark::DoNotOptimize(library.items());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 1,000 folder queries; the time per query should stay flat from 10,000 to 100,000 items.
void BM_ThousandCustomRootQueries(benchmark::State &state)
{
    // Loading happens before the timed loop; the loop only queries.
    std::unique_ptr<LibraryRensko> library(loaded(int(state.range(0))));
    for (auto _ : state) {
        for (int q = 0; q < 1000; ++q) {
            // The folder number is the category's last digit, as in Category 13, Folder 3, so the
            // 1,000 queries ask for 20 different paths 50 times each, all present in the document.
            const QStringList path{QStringLiteral("Category %1").arg(q % 20), QStringLiteral("Folder %1").arg(q % 10)};
            benchmark::DoNotOptimize(library->getCustomRoot(path));
        }
    }
}
BENCHMARK(BM_ThousandCustomRootQueries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
