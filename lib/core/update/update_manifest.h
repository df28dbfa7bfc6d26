#pragma once
#include <QByteArray>
#include <QString>

// The version this build is; an update is offered when the manifest names any other text.
inline const QString runningVersion = QStringLiteral("1.0");

// What the update server's manifest offers.
struct UpdateManifest {
    QString version;
    // The update archive (http or https).
    QString url;
    bool isForce = false;
    // The file inside the archive to open once unpacked, as written in the manifest.
    QString fileName;

    bool offersUpdate() const { return version != runningVersion; }
    bool operator==(const UpdateManifest &) const = default;
};

// Reads a manifest: strict UTF-8, well-formed XML, the first "Company" at any depth, its first "update"
// child, and the first "version", "URL", "ForceUpdate" and "filename" children of that (all text inside
// each, joined). Throws TextError naming what is wrong.
UpdateManifest parseUpdateManifest(const QByteArray &body);
