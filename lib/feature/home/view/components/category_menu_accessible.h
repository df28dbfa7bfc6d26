#pragma once

// Presents the home screen's category pop-up to assistive technology as a pop-up menu of menu items
// that can be pressed. Safe to call more than once.
void installCategoryMenuAccessibility();
