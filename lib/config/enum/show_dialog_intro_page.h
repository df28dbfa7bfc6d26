#pragma once

// Whether the chat screen is asked to open the template form.
enum class DialogsInIntroPage { init, showDialog };
