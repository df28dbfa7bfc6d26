#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Streamed chat answers in the shapes real OpenAI-compatible servers send, chosen by name with the
// fault mode "server:<name>" on the chat completions path.
namespace ServerStreams {

struct Reply {
    QString model;
    qint64 created = 0;
};

// The names of the shapes, for a test to go through.
QStringList names();
// The body's pieces for an answer cut into words, as the named server sends it; empty for an unknown name.
QList<QByteArray> stream(const QString &name, const Reply &reply, const QList<QString> &words);
// What the reasoning shapes think before their answer.
QString thought();

} // namespace ServerStreams
