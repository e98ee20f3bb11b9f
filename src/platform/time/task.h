#pragma once

// A small coroutine type over the main-thread scheduler, so that asynchronous algorithms (a
// layout apply with its polls and pauses) read as the steps they are:
//
//     Task<int> countWindows(Scheduler& s) { co_await sleepFor(s, seconds(0.25)); co_return 3; }
//     spawn(scheduler, countWindows(scheduler), [](int n) { ... });
//
// A Task starts when it is awaited (or spawned) and runs on the main thread between its
// suspension points. Coroutines take their parameters by value: a caller's object may be gone by
// the time the coroutine resumes.

#include "platform/time/scheduler.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace panefit {

template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr error;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept
        {
            return h.promise().continuation;
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& v)
    {
        value.emplace(std::forward<U>(v));
    }
    T result()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void result()
    {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Task& operator=(Task&& o) noexcept
    {
        if (this != &o) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task()
    {
        if (m_handle)
            m_handle.destroy();
    }

    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume() { return m_handle.promise().result(); }

private:
    Handle m_handle;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept
{
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept
{
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}

// The frames a SpawnGroup still owns, by address.
using SpawnedRoots = std::set<void*>;

// The outermost frame of a spawned task. It frees itself when done, and the scheduler (or the
// group it was spawned in) frees it when that goes away first.
struct Detached {
    struct promise_type {
        Scheduler& scheduler;
        // The group's list of frames, when spawned in a group; the frame leaves it however it
        // ends. The list is shared, so a frame that outlives its group finds it gone.
        std::weak_ptr<SpawnedRoots> group;

        template <typename... Args>
        explicit promise_type(Scheduler& s, Args&&...) : scheduler(s)
        {
        }
        ~promise_type()
        {
            if (auto roots = group.lock())
                roots->erase(std::coroutine_handle<promise_type>::from_promise(*this).address());
        }
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            bool await_suspend(std::coroutine_handle<promise_type> h) noexcept
            {
                h.promise().scheduler.releaseCoroutine(h);
                return false; // run on to the end, which frees the frame
            }
            void await_resume() noexcept {}
        };

        Detached get_return_object() noexcept
        {
            return Detached{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template <typename T, typename Done>
Detached runDetached(Scheduler&, Task<T> task, Done done)
{
    if constexpr (std::is_void_v<T>) {
        co_await task;
        done();
    } else {
        done(co_await task);
    }
}

} // namespace detail

// Starts `task` now (it runs until its first suspension before spawn returns) and calls `done`
// with its result on the main thread when it finishes.
template <typename T, typename Done>
void spawn(Scheduler& scheduler, Task<T> task, Done done)
{
    auto root = detail::runDetached(scheduler, std::move(task), std::move(done)).handle;
    scheduler.adoptCoroutine(root);
    root.resume();
}

// Coroutines spawned on behalf of one owner. The group's destruction destroys those still
// waiting, so none of them resumes into an owner that is gone, nor calls anything the owner held
// (a frame destroyed while asleep is never resumed). Make it the owner's last member, so it goes
// while everything its coroutines use still exists.
class SpawnGroup {
public:
    explicit SpawnGroup(Scheduler& scheduler) : m_scheduler(&scheduler) {}
    ~SpawnGroup() { cancelAll(); }
    SpawnGroup(const SpawnGroup&) = delete;
    SpawnGroup& operator=(const SpawnGroup&) = delete;

    // As panefit::spawn, owned by this group until it finishes.
    template <typename T, typename Done>
    void spawn(Task<T> task, Done done)
    {
        auto root = detail::runDetached(*m_scheduler, std::move(task), std::move(done)).handle;
        root.promise().group = m_roots;
        m_roots->insert(root.address());
        m_scheduler->adoptCoroutine(root);
        root.resume();
    }

    // Destroys every coroutine of the group that has not finished; their `done` is not called.
    void cancelAll()
    {
        const detail::SpawnedRoots roots = std::exchange(*m_roots, {});
        for (void* address : roots) {
            auto root = std::coroutine_handle<>::from_address(address);
            m_scheduler->releaseCoroutine(root);
            root.destroy();
        }
    }

    std::size_t size() const { return m_roots->size(); }

private:
    Scheduler* m_scheduler;
    std::shared_ptr<detail::SpawnedRoots> m_roots = std::make_shared<detail::SpawnedRoots>();
};

template <typename T>
void spawn(Scheduler& scheduler, Task<T> task)
{
    if constexpr (std::is_void_v<T>)
        spawn(scheduler, std::move(task), [] {});
    else
        spawn(scheduler, std::move(task), [](T) {});
}

// `co_await sleepFor(scheduler, d)` resumes after d on the monotonic clock.
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& s, Duration d) : m_scheduler(s), m_delay(d) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() { m_call.cancel(); } // a frame destroyed while asleep is never resumed

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        m_call = m_scheduler.schedule(m_delay, [h] { h.resume(); });
    }
    void await_resume() noexcept { m_call = {}; }

private:
    Scheduler& m_scheduler;
    Duration m_delay;
    ScheduledCall m_call;
};

inline SleepAwaiter sleepFor(Scheduler& s, Duration d) { return {s, d}; }

// Lets other main-thread work run before going on.
inline SleepAwaiter yieldNow(Scheduler& s) { return {s, Duration::zero()}; }

// Awaits a platform call that reports through a completion callback:
//     auto app = co_await awaitCallback<std::optional<RunningApp>>(
//         [&](auto done) { workspace.openApplication(location, done); });
// The callback may be called at once or later on the main thread, at most once.
template <typename T>
class CallbackAwaiter {
public:
    using Start = std::function<void(std::function<void(T)>)>;

    explicit CallbackAwaiter(Start start) : m_start(std::move(start)), m_state(std::make_shared<State>()) {}
    CallbackAwaiter(const CallbackAwaiter&) = delete;
    CallbackAwaiter& operator=(const CallbackAwaiter&) = delete;
    ~CallbackAwaiter() { m_state->alive = false; }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h)
    {
        std::weak_ptr<State> weak = m_state;
        m_start([weak](T value) {
            auto state = weak.lock();
            if (!state || !state->alive || state->result)
                return;
            state->result.emplace(std::move(value));
            if (state->waiting)
                std::exchange(state->waiting, {}).resume();
        });
        if (m_state->result)
            return false; // answered at once
        m_state->waiting = h;
        return true;
    }
    T await_resume() { return std::move(*m_state->result); }

private:
    struct State {
        std::optional<T> result;
        std::coroutine_handle<> waiting;
        bool alive = true;
    };
    Start m_start;
    std::shared_ptr<State> m_state;
};

template <typename T>
CallbackAwaiter<T> awaitCallback(typename CallbackAwaiter<T>::Start start)
{
    return CallbackAwaiter<T>(std::move(start));
}

} // namespace panefit
