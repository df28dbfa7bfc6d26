// The maker's update server: the manifest, the update archives and their detached signatures.
//   GET  /frontend/web/tolvik.xml        a manifest offering version 1.1 of the built-in archive
//   GET  /frontend/web/files/NAME        an archive (or NAME.sig, its 64-byte Ed25519 signature)
//   PUT  /frontend/web/PATH[?sign=...]   publishes a body at PATH (a manifest, an archive); an archive is
//                                        signed with the test key (sign=publisher, the default), with a
//                                        key of nobody's (sign=other), or not at all (sign=none)
// Faults on the manifest: "same-version", "forced", "malformed", "trickle:MS" (one byte every MS).
// Faults on archives (comma-separated, signatures unaffected): "norange" (Range ignored), "short" (body
// ends early, Content-Length whole), "cut" (connection dropped halfway), "drip:MS" (4 KiB pieces MS apart).
#include "core/http_server.h"
#include "core/route_modules.h"
#include "core/update/update_signature.h"
#include "standin_paths.h"

#include <QBuffer>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// Keeps published files in one in-memory map, keyed by request path, and serves them back with
// faults on demand. Setup publishes a freshly built archive; a PUT goes through the same publish
// function, which also stores or removes the matching signature. Manifest requests use a published
// manifest if there is one and otherwise generate one pointing at the built-in archive. Archive
// requests pass through archiveFaults and serveArchive, while signatures are sent as they are.
// Nothing is written to disk, so uploads last only as long as the process.
const QString manifestPath = QStringLiteral("/frontend/web/tolvik.xml");
const QString filesPrefix = QStringLiteral("/frontend/web/files/");
const QString builtInArchive = QStringLiteral("/frontend/web/files/tolvik-1.1.zip");
const QString builtInFileName = QStringLiteral("Tolvik-1.1/release-notes.txt");
constexpr qsizetype dripPiece = 4096;
constexpr int demoDripMs = 30;

QMap<QString, QByteArray> &published()
{
    // Created on the first call, so it is ready whatever the order in which static objects are set
    // up.
    static QMap<QString, QByteArray> files;
    return files;
}

QByteArray signingKey()
{
    QFile file(QStringLiteral(TOLVIK_STANDIN_DATA "/update_test_signing_key.pem"));
    // An unreadable key file gives an empty key, which publish then hands to the signing call.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small real archive: release notes to open and a payload big enough to watch the progress.
QByteArray buildArchive()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    auto add = [&zip](const QString &name, const QByteArray &data, QFile::Permissions permissions) {
        QuaZipNewInfo info(name);
        // The permissions are stored in the zip entry, so an extractor that honours them creates
        // files their owner can read and write.
        info.setPermissions(permissions);
        QuaZipFile file(&zip);
        if (file.open(QIODevice::WriteOnly, info, nullptr, 0, 0)) {
            file.write(data);
            file.close();
        }
    };
    const auto plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    add(builtInFileName, "Tolvik 1.1\n\nFaster answers and a calmer update dialog.\n", plain);
    QByteArray payload(256 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same payload on each run. Random bytes hardly compress, so the
    // archive stays near 256 KiB; at 4096 bytes a piece the payload alone takes 64 pieces, about
    // two seconds at the demo's 30 ms.
    QRandomGenerator generator(11);
    // fillRange counts 32-bit words, not bytes: 262144 / 4 is 65536. The payload size must stay a
    // multiple of four, or the last bytes would be left uninitialized.
    generator.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    add(QStringLiteral("Tolvik-1.1/payload.bin"), payload, plain);
    // Closing writes the zip's central directory into bytes, so it has to happen before they are
    // returned.
    zip.close();
    return bytes;
}

void publish(const QString &path, const QByteArray &body, const QString &signing)
{
    published().insert(path, body);
    // The old signature goes first, since it belongs to the replaced body. With "none", or for a
    // path outside the files folder, no signature remains.
    published().remove(path + QStringLiteral(".sig"));
    if (!path.startsWith(filesPrefix) || signing == QLatin1String("none"))
        return;
    // "other" makes a new key for this upload, so the signature is well formed but does not match
    // the test key.
    const QByteArray key = signing == QLatin1String("other") ? UpdateSignature::generatePrivateKeyPem() : signingKey();
    published().insert(path + QStringLiteral(".sig"), UpdateSignature::sign(body, key));
}

QByteArray manifest(const QString &baseUrl, const QString &fault)
{
    // The text breaks off inside the URL element, so an XML parser meets the end of input with
    // elements still open.
    if (fault == QLatin1String("malformed"))
        return "<?xml version=\"1.0\"?><Company><update><version>1.1</version><URL>";
    const QByteArray version = fault == QLatin1String("same-version") ? "1.0" : "1.1";
    const QByteArray force = fault == QLatin1String("forced") ? "TRUE" : "false";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Company>\n  <update>\n    <version>" + version
        + "</version>\n    <URL>" + (baseUrl + builtInArchive).toUtf8() + "</URL>\n    <ForceUpdate>" + force
        + "</ForceUpdate>\n    <filename>" + builtInFileName.toUtf8() + "</filename>\n  </update>\n</Company>\n";
}

struct ArchiveFaults {
    bool noRange = false;
    bool shortBody = false;
    bool cut = false;
    // -1 means no pacing. 0 still sends in pieces, just without a wait between them.
    int dripMs = -1;
};

ArchiveFaults archiveFaults(const QString &fault, const QString &profile)
{
    ArchiveFaults faults;
    // Set before the fault list is read, so that an explicit "drip:" overrides it: in the demo
    // profile "norange" alone keeps 30 ms, while "norange,drip:50" gives 50.
    if (profile == QLatin1String("demo"))
        faults.dripMs = demoDripMs;
    for (const QString &mode : fault.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (mode == QLatin1String("norange"))
            faults.noRange = true;
        else if (mode == QLatin1String("short"))
            faults.shortBody = true;
        else if (mode == QLatin1String("cut"))
            faults.cut = true;
        else if (mode.startsWith(QLatin1String("drip:")))
            faults.dripMs = mode.mid(5).toInt();
    }
    return faults;
}

// "bytes=N-" or "bytes=N-M"; nothing for any other form.
std::optional<std::pair<qint64, qint64>> requestedRange(const QByteArray &header, qint64 size)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const auto match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 first = match.captured(1).toLongLong();
    // Both ends are inclusive and the last is capped at the final byte. For 10000 bytes,
    // "bytes=4000-" gives 4000 to 9999 and "bytes=0-20000" gives 0 to 9999. The start is not
    // capped; serveArchive checks it.
    const qint64 last = match.captured(2).isEmpty() ? size - 1 : qMin(size - 1, match.captured(2).toLongLong());
    return std::pair{first, last};
}

void serveArchive(const HttpRequest &request, HttpResponder &out, const QByteArray &whole, const ArchiveFaults &faults)
{
    const qint64 size = whole.size();
    int status = 200;
    QByteArray body = whole;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!faults.noRange) {
        headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
        if (const auto range = requestedRange(request.header("range"), size)) {
            // A start at or past the end, or after the last byte asked for, gets a 416 carrying
            // the real size. A client that already has all 10000 bytes and asks for "bytes=10000-"
            // ends up here.
            if (range->first >= size || range->first > range->second) {
                out.send(416, "text/plain", "range not satisfiable\n",
                         {{"Content-Range", "bytes */" + QByteArray::number(size)}});
                return;
            }
            status = 206;
            // The +1 is there because both ends count: 4000 to 9999 is 6000 bytes.
            body = whole.mid(range->first, range->second - range->first + 1);
            headers.append(qMakePair(QByteArray("Content-Range"),
                                     "bytes " + QByteArray::number(range->first) + '-' + QByteArray::number(range->second)
                                         + '/' + QByteArray::number(size)));
        }
    }
    // "short" returns first, so it wins over "cut" and over any pacing. Half of the body goes out
    // under the full length.
    if (faults.shortBody) {
        out.sendTruncated(status, "application/zip", body.left(body.size() / 2), body.size());
        return;
    }
    // Half of what this reply carries, not of the whole archive: a resumed download is cut halfway
    // through its remaining part. -1 means no cut.
    const qsizetype cutAfter = faults.cut ? body.size() / 2 : -1;
    if (faults.dripMs >= 0 || faults.cut)
        out.sendPaced(status, "application/zip", body, headers, dripPiece, qMax(0, faults.dripMs), cutAfter);
    else
        out.send(status, "application/zip", body, headers);
}

} // namespace

static RouteModule update("update", [](HttpServer &server) {
    // Runs at setup, so the archive named in the generated manifest, and its signature, exist
    // before the routes are added.
    publish(builtInArchive, buildArchive(), QStringLiteral("publisher"));

    server.addRoute({"PUT", QStringLiteral("/frontend/web/"), [](const HttpRequest &request, HttpResponder &out) {
                         const QString signing = request.query.queryItemValue(QStringLiteral("sign"));
                         publish(request.path, request.body, signing.isEmpty() ? QStringLiteral("publisher") : signing);
                         out.sendJson(200, QJsonObject{{QStringLiteral("ok"), true}});
                     }});
    server.addRoute({"GET", manifestPath, [&server](const HttpRequest &request, HttpResponder &out) {
                         // A published manifest replaces the generated one entirely, so
                         // "same-version", "forced" and "malformed" have no effect on it;
                         // "trickle:" still does.
                         const QByteArray body = published().contains(request.path)
                             ? published().value(request.path)
                             : manifest(server.baseUrl(), request.fault);
                         if (request.fault.startsWith(QLatin1String("trickle:")))
                             out.sendPaced(200, "application/xml", body, {}, 1, request.fault.mid(8).toInt(), -1);
                         else
                             out.send(200, "application/xml", body);
                     }});
    server.addRoute({"GET", filesPrefix, [&server](const HttpRequest &request, HttpResponder &out) {
                         if (!published().contains(request.path)) {
                             out.send(404, "text/plain", "not found\n");
                             return;
                         }
                         // The test above has to come first, because operator[] on a QMap inserts
                         // an empty entry for an unknown key.
                         const QByteArray &body = published()[request.path];
                         if (request.path.endsWith(QLatin1String(".sig")))
                             out.send(200, "application/octet-stream", body);
                         else
                             serveArchive(request, out, body, archiveFaults(request.fault, server.profile()));
                     }});
});
