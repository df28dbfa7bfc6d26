#pragma once
#include "platform/inline_web_view.h"

// Pages open in the system browser; the app embeds none.
class NoInlineWebView : public InlineWebView {
    Q_OBJECT
public:
    using InlineWebView::InlineWebView;
    bool isAvailable() const override { return false; }
};
