/*
 * Loads the prompt library and answers menu queries over it. loadFromApi fetches the text and
 * hands it to loadFromDocument, which checks the header, deciphers its key and passes each item to
 * append. append fills three linked structures: the item list, a folder tree for browsing and a
 * hash from full path to list position. startItems must reset all three together, because the tree
 * and the hash refer to positions that mean nothing for another list.
 */
#include "libraries.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "data/helper/library_cipher.h"
#include "data/helper/library_format.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

LibraryRensko::LibraryRensko(QString cipherKey, QString cipherIv, QObject *parent)
    : QObject(parent), m_cipherKey(std::move(cipherKey)), m_cipherIv(std::move(cipherIv))
{
}

QCoro::Task<> LibraryRensko::loadFromApi(AppScope &scope)
{
    // Both this object and the scope can be destroyed while the request is pending, so neither is
    // touched after the wait until its guard is checked.
    QPointer<LibraryRensko> self(this);
    QPointer<AppScope> scopeGuard(&scope);
    const ResultApi result = co_await m_repository.getJsonContent(scope);
    if (!self || !scopeGuard)
        throw TextError(QStringLiteral("the library was closed while it loaded"));
    if (!result.isSuccess) {
        qDebug().noquote() << "library: load failed:" << result.data;
        throw TextError(result.data);
    }
    QPointer<AppStorg> storg(&scopeGuard->appStorg());
    try {
        loadFromDocument(result.data, [storg](const QString &apiKey, const QString &source) {
            if (!storg)
                return;
            storg->setApiKey(apiKey);
            storg->setUrlPrivate(source);
        });
    } catch (const TextError &error) {
        qDebug().noquote() << "library: load failed:" << error.text();
        throw;
    }
}

void LibraryRensko::loadFromDocument(const QString &document, const HeaderSink &storeHeader)
{
    QJsonArray elements = LibraryFormat::parseDocument(document);
    // The old library is dropped here, before the header is checked, so a document refused later
    // does not bring the previous items back.
    startItems();
    // The header is stored only once every element has been accepted: a refused document changes
    // no stored key or address.
    std::optional<std::pair<QString, QString>> headerToStore;
    if (!elements.isEmpty()) {
        const QJsonValue header = elements.first();
        const QStringList problems = LibraryFormat::headerProblems(header);
        if (!problems.isEmpty())
            throw TextError(QStringLiteral("library header: ") + problems.first());
        // A null header or keyless mode leaves headerToStore empty, and storeHeader is then not
        // called at all. Otherwise the key is deciphered now, so a wrong cipher key fails before
        // any item is read.
        if (header.isObject() && !m_headerKeyless) {
            const QString cipherText = header[QLatin1String("key")].toString();
            const QString source = header[QLatin1String("source")].toString();
            headerToStore.emplace(loadEncrpteValue(cipherText), source);
        }
    }
    if (elements.isEmpty())
        throw TextError(QStringLiteral("the library document is an empty array; its first element must be the header"));
    // With the header gone, the item at index 0 is element 1 of the document, which is why the
    // message below adds one.
    elements.removeFirst();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        try {
            append(SingleLibrary::fromJson(elements.at(i)));
        } catch (const TextError &error) {
            throw TextError(QStringLiteral("library element %1: %2").arg(i + 1).arg(error.text()));
        }
    }
    if (headerToStore)
        storeHeader(headerToStore->first, headerToStore->second);
}

QString LibraryRensko::loadEncrpteValue(const QString &cipherText) const
{
    try {
        return decipherLibraryKey(cipherText, m_cipherKey, m_cipherIv);
    } catch (const TextError &error) {
        throw TextError(QStringLiteral("library header: \"key\" does not decipher: ") + error.text());
    }
}

void LibraryRensko::startItems()
{
    m_items.emplace();
    m_folders.assign(1, Folder{});
    m_lastByPath.clear();
}

// Returns the index of the named child folder, creating it on first use. Folders refer to each
// other by index because emplace_back can move the whole vector, which would break pointers and
// references.
qsizetype LibraryRensko::subFolder(qsizetype folder, const QString &name)
{
    const auto found = m_folders[folder].subFolders.constFind(name);
    if (found != m_folders[folder].subFolders.cend())
        return found.value();
    m_folders.emplace_back();
    const qsizetype created = static_cast<qsizetype>(m_folders.size()) - 1;
    m_folders[folder].subFolders.insert(name, created);
    return created;
}

// Files an item under its path. With tags A, B and label T, folder 0 lists A, folder A lists B and
// folder B lists T; only the last is a template.
void LibraryRensko::append(SingleLibrary item)
{
    QStringList fullPath = item.tags;
    fullPath << item.act;
    // The position is the list's size before the item is added. A later item with the same path
    // replaces the earlier position, and disabled items are recorded too.
    m_lastByPath.insert(fullPath, m_items->size());
    if (item.enable) {
        qsizetype folder = 0;
        for (qsizetype depth = 0; depth <= item.tags.size(); ++depth) {
            const bool deeper = depth < item.tags.size();
            const RoutesLibrary entry{deeper ? item.tags.at(depth) : item.act, deeper};
            // This reference is fetched anew on each pass, since the subFolder call below may
            // reallocate the vector.
            Folder &current = m_folders[folder];
            if (!current.listed.contains(entry)) {
                current.listed.insert(entry);
                current.entries << entry;
            }
            if (deeper)
                folder = subFolder(folder, item.tags.at(depth));
        }
    }
    m_items->append(std::move(item));
}

QList<RoutesLibrary> LibraryRensko::getFirstRoot() const
{
    return getCustomRoot({});
}

// Walks the tree one name at a time from folder 0. An empty path gives the top level; an unknown
// name, or a query before any load, gives an empty list.
QList<RoutesLibrary> LibraryRensko::getCustomRoot(const QStringList &path) const
{
    if (m_folders.empty())
        return {};
    qsizetype folder = 0;
    for (const QString &name : path) {
        const auto found = m_folders[folder].subFolders.constFind(name);
        if (found == m_folders[folder].subFolders.cend())
            return {};
        folder = found.value();
    }
    return m_folders[folder].entries;
}

SingleLibrary LibraryRensko::getItemFormPath(QStringList &path) const
{
    if (path.isEmpty())
        throw TextError(QStringLiteral("no template: the path is empty"));
    // The full path is copied before the caller's list is shortened, so the list loses its last
    // element even when the lookup then throws.
    const QStringList fullPath = path;
    path.removeLast();
    const auto found = m_lastByPath.constFind(fullPath);
    if (found == m_lastByPath.cend() || !m_items)
        throw TextError(QStringLiteral("no template \"%1\" in the folder \"%2\"").arg(fullPath.last(), path.join(u'/')));
    return m_items->at(found.value());
}
