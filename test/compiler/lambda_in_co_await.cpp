// GCC 12.2 destroys a lambda temporary of a co_await expression once too often; clang 16 does not.
//   g++ -std=c++20 -O0 lambda_in_co_await.cpp && ./a.out      -> live objects after: -1
//   clang++-16 -std=c++20 -O0 lambda_in_co_await.cpp && ./a.out -> live objects after: 0
#include <coroutine>
#include <cstdio>
#include <functional>
#include <utility>

static int live = 0;
struct Counted {
    Counted() { ++live; }
    Counted(const Counted &) { ++live; }
    Counted(Counted &&) noexcept { ++live; }
    ~Counted() { --live; }
};

struct Ready { // ready at once, like a finished future
    int v;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    int await_resume() { return v; }
};

struct Task {
    struct promise_type {
        int value = 0;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int v) { value = v; }
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
    explicit Task(std::coroutine_handle<promise_type> h) : h(h) {}
    Task(Task &&o) noexcept : h(std::exchange(o.h, {})) {}
    ~Task() { if (h) h.destroy(); }
};

Ready run(std::function<int()> job) { return Ready{job()}; }

Task search(Counted typed)
{
    co_return co_await run([typed] { return 1; });
}

int main()
{
    {
        Counted c;
        Task t = search(c);
    }
    std::printf("live objects after: %d\n", live);
    return live == 0 ? 0 : 1;
}
