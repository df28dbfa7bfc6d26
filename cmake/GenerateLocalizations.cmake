# cmake -DIN_DIR=... -DOUT_DIR=... -P GenerateLocalizations.cmake
# Every key must exist in all four languages with the same placeholders; anything else fails the build.
set(langs ar en tr tw)
set(classes AppLocalizationsAr AppLocalizationsEn AppLocalizationsTr AppLocalizationsTw)

foreach(lang IN LISTS langs)
  file(READ ${IN_DIR}/messages_${lang}.json json_${lang} ENCODING UTF-8)
endforeach()

string(JSON count LENGTH "${json_en}")
math(EXPR last "${count} - 1")
set(keys "")
foreach(i RANGE ${last})
  string(JSON key MEMBER "${json_en}" ${i})
  list(APPEND keys ${key})
endforeach()
list(SORT keys)

foreach(lang IN LISTS langs)
  string(JSON n LENGTH "${json_${lang}}")
  if(NOT n EQUAL count)
    message(FATAL_ERROR "messages_${lang}.json has ${n} texts, messages_en.json has ${count}")
  endif()
endforeach()

function(placeholders_of text outvar)
  string(REGEX MATCHALL "\\{[A-Za-z][A-Za-z0-9]*\\}" found "${text}")
  set(names "")
  foreach(f IN LISTS found)
    string(REGEX REPLACE "[{}]" "" f "${f}")
    list(APPEND names ${f})
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${outvar} "${names}" PARENT_SCOPE)
endfunction()

function(cxx_escape text outvar)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${outvar} "${text}" PARENT_SCOPE)
endfunction()

set(decls "")
set(defs "")
set(index 0)
foreach(key IN LISTS keys)
  string(JSON en_text ERROR_VARIABLE err GET "${json_en}" ${key})
  placeholders_of("${en_text}" en_params)
  foreach(lang IN LISTS langs)
    string(JSON text ERROR_VARIABLE err GET "${json_${lang}}" ${key})
    if(err OR text STREQUAL "")
      message(FATAL_ERROR "message '${key}' has no ${lang} text")
    endif()
    placeholders_of("${text}" params)
    set(a "${params}")
    set(b "${en_params}")
    list(SORT a)
    list(SORT b)
    if(NOT "${a}" STREQUAL "${b}")
      message(FATAL_ERROR "message '${key}' has placeholders {${params}} in ${lang} but {${en_params}} in en")
    endif()
  endforeach()
  set(args "")
  set(body "    return m_texts[${index}]")
  foreach(p IN LISTS en_params)
    if(args)
      string(APPEND args ", ")
    endif()
    string(APPEND args "const QString &${p}")
    string(APPEND body "\n        .replace(QStringLiteral(\"{${p}}\"), ${p})")
  endforeach()
  if(en_params)
    string(REPLACE "return m_texts[${index}]" "return QString(m_texts[${index}])" body "${body}")
  endif()
  string(APPEND decls "    QString ${key}(${args}) const {\n${body};\n    }\n")
  math(EXPR index "${index} + 1")
endforeach()

set(header "// Generated from assets/translations; do not edit.
#pragma once
#include <QString>
#include <array>
#include <memory>

class AppLocalizations {
public:
    static constexpr int messageCount = ${count};
    virtual ~AppLocalizations() = default;
    const QString &localeName() const { return m_localeName; }
${decls}
protected:
    AppLocalizations(QString localeName, std::array<QString, messageCount> texts)
        : m_localeName(std::move(localeName)), m_texts(std::move(texts)) {}

private:
    QString m_localeName;
    std::array<QString, messageCount> m_texts;
};
")
foreach(cls IN LISTS classes)
  string(APPEND header "
class ${cls} final : public AppLocalizations {
public:
    ${cls}();
};
")
endforeach()
string(APPEND header "
// The message set of a supported language code (\"ar\", \"en\", \"tr\", \"tw\"); null for any other.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode);
")

set(source "// Generated from assets/translations; do not edit.
#include \"app_localizations_generated.h\"
")
foreach(i RANGE 3)
  list(GET langs ${i} lang)
  list(GET classes ${i} cls)
  set(items "")
  foreach(key IN LISTS keys)
    string(JSON text GET "${json_${lang}}" ${key})
    cxx_escape("${text}" text)
    string(APPEND items "        QStringLiteral(\"${text}\"),\n")
  endforeach()
  string(APPEND source "
${cls}::${cls}()
    : AppLocalizations(QStringLiteral(\"${lang}\"), {
${items}    }) {}
")
endforeach()
string(APPEND source "
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode)
{
    if (languageCode == QLatin1String(\"ar\")) return std::make_unique<AppLocalizationsAr>();
    if (languageCode == QLatin1String(\"en\")) return std::make_unique<AppLocalizationsEn>();
    if (languageCode == QLatin1String(\"tr\")) return std::make_unique<AppLocalizationsTr>();
    if (languageCode == QLatin1String(\"tw\")) return std::make_unique<AppLocalizationsTw>();
    return nullptr;
}
")

file(MAKE_DIRECTORY ${OUT_DIR})
file(WRITE ${OUT_DIR}/app_localizations_generated.h.tmp "${header}")
file(WRITE ${OUT_DIR}/app_localizations_generated.cpp.tmp "${source}")
file(COPY_FILE ${OUT_DIR}/app_localizations_generated.h.tmp ${OUT_DIR}/app_localizations_generated.h ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUT_DIR}/app_localizations_generated.cpp.tmp ${OUT_DIR}/app_localizations_generated.cpp ONLY_IF_DIFFERENT)
