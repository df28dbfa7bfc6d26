#pragma once
#include "data/model/route.h"
#include "data/model/single_library.h"
#include "data/repository/get_data_json.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class AppScope;

// The prompt library of the interface language: its items and the menu queries over them.
// The queries answer from an index built while items are appended, so their cost does not grow
// with the size of the library.
class LibraryRensko : public QObject {
    Q_OBJECT
public:
    LibraryRensko(QString cipherKey, QString cipherIv, QObject *parent = nullptr);

    // Absent before the first load; a load replaces it with an empty list when it starts parsing,
    // and items appended before a failure stay.
    const std::optional<QList<SingleLibrary>> &items() const { return m_items; }

    // Fetches the document of the current interface language (bundled copy as fallback), fills items
    // and, once the whole document is accepted, stores the header's deciphered key and source address.
    // Throws TextError with the message for the user, or the text of the parsing failure.
    QCoro::Task<> loadFromApi(AppScope &scope);

    // The parsing steps of a load. `storeHeader` gets the deciphered key and the source address once
    // the whole document is accepted, never for a refused one. Throws TextError.
    using HeaderSink = std::function<void(const QString &apiKey, const QString &source)>;
    void loadFromDocument(const QString &document, const HeaderSink &storeHeader);

    // Without any configuration there is nothing to decipher the header's key with: documents then load
    // as if their header were null (no key, no source address stored) instead of failing.
    void setHeaderKeyless(bool keyless) { m_headerKeyless = keyless; }

    // The deciphered text of a Base64 cipher text, with the configured key and IV. Throws TextError.
    QString loadEncrpteValue(const QString &cipherText) const;

    // The top-level categories, in order of first appearance among the enabled items.
    QList<RoutesLibrary> getFirstRoot() const;
    // The sub-folders and templates of the folder reached by `path` (root first), de-duplicated.
    QList<RoutesLibrary> getCustomRoot(const QStringList &path) const;
    // The last item (enabled or not) whose folder is `path` without its last element and whose label
    // is that element. Shortens `path` by one. Throws TextError when `path` is empty or nothing matches.
    SingleLibrary getItemFormPath(QStringList &path) const;

private:
    struct Folder {
        QList<RoutesLibrary> entries;
        QSet<RoutesLibrary> listed;
        QHash<QString, qsizetype> subFolders;
    };

    void startItems();
    void append(SingleLibrary item);
    qsizetype subFolder(qsizetype folder, const QString &name);

    QString m_cipherKey;
    QString m_cipherIv;
    bool m_headerKeyless = false;
    RepositoryDataJson m_repository;
    std::optional<QList<SingleLibrary>> m_items;
    std::vector<Folder> m_folders;
    QHash<QStringList, qsizetype> m_lastByPath;
};
