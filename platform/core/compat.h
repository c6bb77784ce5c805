#pragma once
// The C++20 this project uses that one of the compilers it is built with lacks: the browser
// build's clang 14 and its libc++ have no <coroutine> (only the experimental one), no
// std::jthread, no std::make_unique_for_overwrite and no floating-point from_chars/to_chars.
// Each gap is filled here under the standard's own name, only where the library leaves it
// open, so the code reads as C++20 everywhere and the native build uses its library's own.

#include <version>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// clang 14 warns at every coroutine that it will drop the experimental traits in 15
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
template <class Promise = void>
using coroutine_handle = experimental::coroutine_handle<Promise>;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif

namespace sk {
// A build without threads (the browser's, which then needs no cross-origin isolation) does
// every job on the main thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif
}  // namespace sk

#if !defined(__cpp_lib_jthread)
namespace std {
// Joins on destruction; no stop token (nothing here asks a thread to stop early).
class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...) {}
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (thread_.joinable()) thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread() {
        if (thread_.joinable()) thread_.join();
    }
    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }

private:
    thread thread_;
};
}  // namespace std
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
    requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}
template <class T>
    requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace std {
// As the standard's: no leading blanks or '+', no "0x" (the general format reads "0x1" as 0).
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N'))
        return {first, errc::invalid_argument};
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = *first == '-' ? -0.0 : 0.0;
        return {p + 1, errc()};
    }
    char buf[128];
    const size_t n = static_cast<size_t>(last - first);
    if (n >= sizeof buf) return {first, errc::invalid_argument};
    memcpy(buf, first, n);
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const double v = strtod(buf, &end);
    if (end == buf) return {first, errc::invalid_argument};
    if (errno == ERANGE && std::isinf(v)) return {first + (end - buf), errc::result_out_of_range};
    value = v;
    return {first + (end - buf), errc()};
}

// The shortest text that reads back as the same value, as the standard's plain to_chars.
inline to_chars_result to_chars(char* first, char* last, double value) {
    char buf[64];
    int len = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        len = snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (strtod(buf, nullptr) == value || std::isnan(value)) break;
    }
    if (len < 0 || len > last - first) return {last, errc::value_too_large};
    memcpy(first, buf, static_cast<size_t>(len));
    return {first + len, errc()};
}
}  // namespace std
#endif
