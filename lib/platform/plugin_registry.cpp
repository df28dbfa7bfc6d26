/*
 * Registers plug-ins by name and looks them up; registration order decides which one find returns
 * first.
 */
#include "plugin_registry.h"

void PluginRegistrar::publish(QObject *plugin)
{
    m_registry.add(m_name, plugin);
}

void PluginRegistry::add(const QString &name, QObject *plugin)
{
    if (!plugin->parent())
        plugin->setParent(this);
    // Re-registering a name replaces its plug-in but keeps its original place.
    if (!m_plugins.contains(name))
        m_order.append(name);
    m_plugins[name] = plugin;
}

QObject *PluginRegistry::plugin(const QString &name) const
{
    auto it = m_plugins.find(name);
    return it == m_plugins.end() ? nullptr : it->second.data();
}
