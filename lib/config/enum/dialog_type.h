#pragma once

// Which dialog a screen is to show or close; screens act on the value by name.
enum class DialogType {
    init,
    loading,
    error,
    loaded,
    skip,
    showUpdateDialog,
    showDownloadDialog,
    showAbout,
};
