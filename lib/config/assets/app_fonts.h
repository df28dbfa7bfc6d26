#pragma once

// Registers the bundled font files and the family names the screens ask for.
void registerAppFonts();
