#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include <QTranslator>

// Installs the toolkit's own component texts for the interface language; swapping them makes Qt
// deliver a LanguageChange event to every widget.
class ToolkitTranslations : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ToolkitTranslations() override;
    void apply(const QString &languageCode);

private:
    void clear();
    std::unique_ptr<QTranslator> m_qtbase;
    std::unique_ptr<QTranslator> m_twi;
};

// The toolkit's own label for a dialog (or an alert), in the language whose texts are installed: what
// a screen reader says for the dialog's kind.
QString toolkitDialogLabel(bool alert = false);
