/*
 * Keeps at most one toolkit translator installed: the built-in Twi one or Qt's own qtbase
 * catalogue. apply() removes the previous one before choosing the next, and toolkitDialogLabel()
 * reads from whichever is active.
 */
#include "toolkit_translations.h"

#include "material_localization_tw.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

ToolkitTranslations::~ToolkitTranslations()
{
    clear();
}

void ToolkitTranslations::clear()
{
    // Qt keeps only a plain pointer to an installed translator, so it is removed before the object
    // is freed.
    if (m_qtbase)
        QCoreApplication::removeTranslator(m_qtbase.get());
    if (m_twi)
        QCoreApplication::removeTranslator(m_twi.get());
    m_qtbase.reset();
    m_twi.reset();
}

void ToolkitTranslations::apply(const QString &languageCode)
{
    clear();
    if (MaterialLocalizationKaDelegate::isSupported(languageCode)) {
        m_twi = std::make_unique<MaterialLocalizationKaDelegate>();
        QCoreApplication::installTranslator(m_twi.get());
        return;
    }
    auto qtbase = std::make_unique<QTranslator>();
    if (qtbase->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        m_qtbase = std::move(qtbase);
        QCoreApplication::installTranslator(m_qtbase.get());
    } else if (auto *app = QCoreApplication::instance()) {
        // Without a catalogue there is no installation to announce the change, so the event is
        // sent by hand.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &change);
    }
}

QString toolkitDialogLabel(bool alert)
{
    // Context and source text are lookup keys; the Twi translator compares these same two strings.
    return QCoreApplication::translate("QSpiAccessibleBridge", alert ? "alert message" : "dialog");
}
