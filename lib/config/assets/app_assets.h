#pragma once
#include "fonts.h"
#include "images.h"

// The asset table shared by every screen.
struct AppAssets {
    const FontsApp fonts{};
    const AppImage images{};
};
