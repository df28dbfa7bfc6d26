#pragma once

// Presents the home screen's own controls to assistive technology as what they are: the cards as buttons
// and the category pop-up as a menu of menu items, each pressable. Safe to call more than once.
void installHomeAccessibility();
