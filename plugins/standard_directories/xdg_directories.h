#pragma once
#include "platform/standard_directories.h"

// Folders from the XDG variables, so a test isolates everything by pointing them elsewhere.
class XdgDirectories : public StandardDirectories {
    Q_OBJECT
public:
    using StandardDirectories::StandardDirectories;
    QString applicationSupport() const override;
    QString documents() const override;
    QString downloads() const override;
};
