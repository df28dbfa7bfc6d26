// The private assistant's own buttons.
#include "chat_bloc.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "feature/chat/model/chat_instructions.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"

#include <QDebug>
#include <QUrl>

// Serves two buttons of the private chat: one opens the stored address in the system's browser,
// the other has a question generated. The generated question takes the normal send path, so the
// busy check and the daily limit hold for it too.
QCoro::Task<> ChatBloc::_onTapBookPrivate(TapBookPrivate)
{
    const QString address = scope().appStorg().getUrlPrivate();
    if (address.isEmpty())
        co_return;
    // The address comes from the downloaded library: only a web page is opened.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug().noquote() << "chat: the document's source is not a web address";
        co_return;
    }
    if (auto *launcher = scope().plugins().find<UrlLauncher>())
        launcher->launch(url);
}

QCoro::Task<> ChatBloc::_onGenerateQuestionInPrivate(GenerateQuestionInPrivate)
{
    // isHidden keeps the instruction from being added to the shown list as a user message; the
    // request still carries it.
    add(SendMassage{.content = ChatInstructions::generateQuestion(scope().langKey().localeName()), .isHidden = true});
    co_return;
}
