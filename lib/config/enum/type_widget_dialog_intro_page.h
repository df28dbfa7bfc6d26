#pragma once

// Kind of a template's fill-in field: free text, or a language drop-down.
enum class TypeWidgetDialogIntroPage { editText, dropDownLang };
