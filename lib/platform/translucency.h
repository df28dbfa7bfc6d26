#pragma once

// Whether a window with a transparent background actually shows what lies behind it. On X11 that takes a
// compositing manager; without one the server blends such a window onto black itself, through an
// off-screen copy of the whole window, which makes every show and resize of a large window slow.
bool translucentWindowsShow();
