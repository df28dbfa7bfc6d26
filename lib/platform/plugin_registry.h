#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>

class PluginRegistry;

// Handed to one plug-in while it registers; names the plug-in in the registry.
class PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry &registry, QString name) : m_registry(registry), m_name(std::move(name)) {}
    const QString &name() const { return m_name; }
    void publish(QObject *plugin);

private:
    PluginRegistry &m_registry;
    QString m_name;
};

// Holds the platform services the app calls, by registration name and by interface.
class PluginRegistry : public QObject {
    Q_OBJECT
public:
    explicit PluginRegistry(QObject *parent = nullptr) : QObject(parent) {}

    PluginRegistrar registrarFor(const QString &name) { return PluginRegistrar(*this, name); }
    QStringList registrationOrder() const { return m_order; }
    QObject *plugin(const QString &name) const;

    template <typename Interface> Interface *find() const
    {
        for (const auto &name : m_order) {
            if (auto *p = qobject_cast<Interface *>(plugin(name)))
                return p;
        }
        return nullptr;
    }

private:
    friend class PluginRegistrar;
    void add(const QString &name, QObject *plugin);

    QStringList m_order;
    std::map<QString, QPointer<QObject>> m_plugins;
};
