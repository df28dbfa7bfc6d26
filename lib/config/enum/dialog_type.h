#pragma once

// Which dialog a screen is to show or close; carried by the home state and the updater's state.
enum class DialogType { init, loading, error, loaded, skip, showUpdateDialog, showDownloadDialog, showAbout };
