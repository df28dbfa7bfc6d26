// The manifest reader on arbitrary bytes: it either refuses with a text error or yields a manifest with a
// web address to download, and reads the same bytes the same way twice.
#include "core/text_error.h"
#include "core/update/update_manifest.h"

#include <QUrl>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const UpdateManifest manifest = parseUpdateManifest(bytes);
        const QUrl url(manifest.url);
        if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
            std::abort();
        if (!(parseUpdateManifest(bytes) == manifest))
            std::abort();
    } catch (const TextError &) {
    }
    return 0;
}
