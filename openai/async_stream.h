#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <utility>

// A one-listener sequence of values that ends with done or with its first error. The producer starts
// when the stream is listened to; cancelling the subscription stops it and silences it.

class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

template <typename T> struct StreamListener {
    std::function<void(const T &)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

// The producer's end of a stream. Values added after the end or after a cancel are dropped.
template <typename T> class StreamSink {
public:
    bool isActive() const { return bool(m_listener); }

    void add(const T &value)
    {
        if (auto listener = m_listener; listener && listener->onData)
            listener->onData(value);
    }
    // Ends the stream with the error.
    void addError(std::exception_ptr error)
    {
        if (auto listener = std::exchange(m_listener, nullptr); listener && listener->onError)
            listener->onError(error);
        runCancel();
    }
    void close()
    {
        if (auto listener = std::exchange(m_listener, nullptr); listener && listener->onDone)
            listener->onDone();
        runCancel();
    }
    // Runs once when the listener cancels or the stream ends: release what the producer holds.
    void onCancel(std::function<void()> release) { m_release = std::move(release); }

private:
    template <typename> friend class AsyncStream;
    void runCancel()
    {
        if (auto release = std::exchange(m_release, nullptr))
            release();
    }

    std::shared_ptr<StreamListener<T>> m_listener;
    std::function<void()> m_release;
};

template <typename T> class AsyncStream {
public:
    using Sink = std::shared_ptr<StreamSink<T>>;
    using Start = std::function<void(Sink)>;

    explicit AsyncStream(Start start) : m_start(std::move(start)) {}

    // Starts the producer, which may deliver before this returns.
    StreamSubscription listen(StreamListener<T> listener)
    {
        auto sink = std::make_shared<StreamSink<T>>();
        sink->m_listener = std::make_shared<StreamListener<T>>(std::move(listener));
        std::weak_ptr<StreamSink<T>> weak = sink;
        StreamSubscription subscription([weak] {
            if (auto s = weak.lock()) {
                s->m_listener = nullptr;
                s->runCancel();
            }
        });
        if (auto start = std::exchange(m_start, nullptr))
            start(sink);
        return subscription;
    }

private:
    Start m_start;
};
