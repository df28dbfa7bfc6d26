/*
 * Interface giving the folders for application data, documents and downloads, each existing once
 * returned.
 */
#pragma once
#include <QObject>
#include <QString>

class StandardDirectories : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Each folder exists when returned.
    virtual QString applicationSupport() const = 0;
    virtual QString documents() const = 0;
    virtual QString downloads() const = 0;
};
