#pragma once
#include <QString>
#include <QTranslator>

// The toolkit's own component texts in Twi, which the toolkit does not ship.
struct MaterialLocalizationTW {
    QString backButtonTooltip = QStringLiteral("Pɛpɛɛpɛ");
    QString copyButtonLabel = QStringLiteral("Nkyɛ");
    QString cutButtonLabel = QStringLiteral("tuntum");
    QString deleteButtonTooltip = QStringLiteral("Pepa");
    QString dialogLabel = QStringLiteral("Akonta");
    QString alertDialogLabel = QStringLiteral("Ankasa");
    QString bottomSheetLabel = QStringLiteral("Nkɔmbɔtɔ Dwuma");
};

// Answers Qt's own strings (text-field context menus and the like) in Twi; the rest stays English.
class MaterialLocalizationKaDelegate : public QTranslator {
public:
    static bool isSupported(const QString &languageCode) { return languageCode == QLatin1String("tw"); }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    MaterialLocalizationTW m_texts;
};
