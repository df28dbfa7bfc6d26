#include "update_test_support.h"

#include "config/app_controller/storg/app_storg.h"
#include "stand_in.h"
#include "test_paths.h"

#include <QBuffer>
#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

QByteArray buildZip(const QList<ZipEntrySpec> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const ZipEntrySpec &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: 0100644 is
        // 0x81A4 and becomes 0x81A40000.
        info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        const quint32 crc = QuaCrc32().calculate(entry.data);
        bool opened = false;
        // Zero counts as a declared size too; only a negative value means the real one.
        if (entry.declaredSize >= 0) {
            info.uncompressedSize = ulong(entry.declaredSize);
            // In raw mode QuaZip writes the bytes untouched and takes size and checksum from the
            // caller, which lets the two disagree: 5 bytes with declaredSize 1000 are listed as
            // 1000.
            opened = file.open(QIODevice::WriteOnly, info, nullptr, crc, 0, 0, true);
        } else {
            opened = entry.deflate ? file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_COMPRESSION)
                                   : file.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0);
        }
        if (!opened)
            return {};
        file.write(entry.data);
        file.close();
    }
    // Closing writes the central directory, so the bytes form a complete archive only after it.
    zip.close();
    return bytes;
}

QString testPublisherIdentity()
{
    QFile file(QStringLiteral(TOLVIK_TEST_DATA "/update/publisher_identity.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

bool publishOnStandIn(StandIn &standIn, const QString &path, const QByteArray &body, const QString &sign)
{
    QNetworkAccessManager network;
    QUrl url(standIn.baseUrl() + path);
    url.setQuery(QUrlQuery{{QStringLiteral("sign"), sign}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply *reply = network.put(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // A reply still running after the timeout has no error yet, so isFinished() is needed to tell
    // it from a success.
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

UpdateTestScope::UpdateTestScope(AppSettings settings, const QString &lang)
{
    fakes = registerFakePlugins(registry, dir.path());
    KeyValueBox box = KeyValueBox::open(dir.filePath(QStringLiteral("support")), QStringLiteral("appConfig"));
    // The language goes in before the box is moved into AppStorg, so it is already stored when the
    // scope is built.
    box.put(QStringLiteral("langKey"), lang);
    std::unique_ptr<AppStorg> storg = QCoro::waitFor(AppStorg::open(std::move(box), CredentialStore(QStringLiteral("tolvik-update-test"))));
    appConfig = std::make_unique<AppConfig>(fakes.windowManager);
    scope = std::make_unique<AppScope>(registry, std::move(settings), *appConfig, std::move(storg));
}

UpdateTestScope::~UpdateTestScope()
{
    // The scope was built on *appConfig, so it has to go first; the registry, the fakes and the
    // folder outlive both.
    scope.reset();
    appConfig.reset();
}
