#pragma once

class AppScope;
class Navigator;
class ToastLayer;

// What a screen reaches from above: the app-wide scope, the page stack and the toast layer.
struct AppContext {
    AppScope &scope;
    Navigator &navigator;
    ToastLayer &toasts;
};
