#pragma once
#include <QFont>

// The font code is shown in, at `pixelSize`: one whose letters all take the same room, so columns line
// up. Chosen by measuring, since Qt's fixed-pitch flag is false for some monospace fonts (Noto Sans Mono):
// the system's fixed font, well-known monospace families, then any installed family. With none
// installed, the system's fixed font as it is.
QFont codeFont(int pixelSize);
