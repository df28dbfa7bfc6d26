#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName; // "" for a plain field
    QByteArray contentType;
    QByteArray body;
};

// The parts in the order they were sent; empty when the body is not a well-formed form.
QList<FormPart> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);

// The first part of that name, or nullptr.
const FormPart *findPart(const QList<FormPart> &parts, const QString &name);
