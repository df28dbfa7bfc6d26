#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The configuration file's INI text, read so that every value comes back exactly as written (QSettings
// would split a value at a comma, cut it at a semicolon and treat backslashes and a leading @ as codes).
//
// Lines are `[section]`, `key=value`, or comments: a line starting with ';' or '#', and the rest of a
// line from a ';' that follows a blank. A value runs from after the first '=' to the end of the line
// or such a comment, without the blanks around it. A value in double quotes keeps everything between
// them, blanks and "; " included; inside, \" stands for a quote and \\ for a backslash.
struct ConfigFile {
    // "section/key" → value.
    QHash<QString, QString> values;
    // One text per line that could not be read ("line 4: …"); those lines count as absent.
    QStringList problems;

    static ConfigFile parse(const QByteArray &text);
};
