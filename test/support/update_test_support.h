#pragma once
#include "app_scope.h"
#include "config/app/app_config.h"
#include "support/fake_plugins.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <memory>

class StandIn;

// One entry of a test archive; a Unix mode with its file type (0100644, 0120777 for a link…).
struct ZipEntrySpec {
    QString name;
    QByteArray data;
    quint32 unixMode = 0100644;
    // When set, the entry is stored as is but claims this uncompressed size (checksum of the whole data).
    qint64 declaredSize = -1;
    // Deflated instead of stored: a large run of zeros takes a few kilobytes.
    bool deflate = false;
};

// Builds a ZIP archive in memory, entries in the given order.
QByteArray buildZip(const QList<ZipEntrySpec> &entries);

// The public half of the stand-in's test signing key, as the configuration names it.
QString testPublisherIdentity();

// Publishes a body on the stand-in's update server (PUT); `sign` is "publisher", "other" or "none".
bool publishOnStandIn(StandIn &standIn, const QString &path, const QByteArray &body,
                      const QString &sign = QStringLiteral("publisher"));

// The app's scope over fake plug-ins in a temporary folder, in the given interface language.
struct UpdateTestScope {
    explicit UpdateTestScope(AppSettings settings, const QString &lang = QStringLiteral("en"));
    ~UpdateTestScope();

    QTemporaryDir dir;
    PluginRegistry registry;
    FakePlugins fakes;
    std::unique_ptr<AppConfig> appConfig;
    std::unique_ptr<AppScope> scope;
};
