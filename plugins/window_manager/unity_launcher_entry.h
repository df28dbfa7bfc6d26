#pragma once

// Shows a progress value on the app's launcher icon through the desktop's launcher-entry D-Bus signal;
// a desktop that does not listen simply ignores it. Negative hides the progress.
void publishLauncherProgress(double progress);
