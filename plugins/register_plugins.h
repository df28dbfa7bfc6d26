#pragma once

class PluginRegistry;
class QWidget;

// Registers the ten platform plug-ins, in their fixed order, under their class names.
void registerPlugins(PluginRegistry &registry, QWidget *window);
