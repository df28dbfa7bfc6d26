// Library documents: any bytes either load or fail with a text; the tree queries then answer
// consistently for every folder and template the load produced.
#include "core/text_error.h"
#include "data/helper/libraries.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static LibraryRensko library(QStringLiteral("tolvik-demo-library-cipher-key32"), QStringLiteral("tolvik-demo-iv16"));
    const QString document = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        library.loadFromDocument(document, [](const QString &, const QString &) {});
    } catch (const TextError &) {
    }
    std::function<void(QStringList, int)> walk = [&](QStringList path, int depth) {
        if (depth > 8)
            return;
        for (const RoutesLibrary &entry : library.getCustomRoot(path)) {
            QStringList next = path;
            next << entry.name;
            if (entry.isFolder) {
                walk(next, depth + 1);
                continue;
            }
            const QString label = next.last();
            const SingleLibrary item = library.getItemFormPath(next); // a listed template is always found
            if (item.act != label || next != path)
                __builtin_trap();
        }
    };
    for (const RoutesLibrary &root : library.getFirstRoot()) {
        if (!root.isFolder)
            __builtin_trap();
        walk({root.name}, 1);
    }
    return 0;
}
