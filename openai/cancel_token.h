#pragma once
#include <QObject>
#include <QString>
#include <memory>

// Cancels the request in flight; requests abort their reply when it fires, and a stream stops
// without a word.
class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel(const QString &reason = {})
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        m_reason = reason;
        emit cancelled(reason);
    }
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }

signals:
    void cancelled(const QString &reason);

private:
    bool m_cancelled = false;
    QString m_reason;
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;
inline CancelTokenPtr makeCancelToken() { return std::make_shared<CancelToken>(); }
