#pragma once
// The engine log: information, warning and error lines, each stamped with the game clock,
// handed to every attached sink. Tests attach a capture sink and read the lines back.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

enum class LogLevel { Info, Warning, Error };
const char* logLevelName(LogLevel level);

struct LogLine {
    double time = 0;  // game clock (scaled seconds) when the line was written
    LogLevel level = LogLevel::Info;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

// Prints every line to stderr ("[  12.500] warning: text").
class ConsoleSink final : public LogSink {
public:
    explicit ConsoleSink(LogLevel minimum = LogLevel::Info) : minimum_(minimum) {}
    void write(const LogLine& line) override;

private:
    LogLevel minimum_;
};

// Keeps every line, for tests and the run report.
class CaptureSink final : public LogSink {
public:
    void write(const LogLine& line) override { lines_.push_back(line); }
    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
};

class Log {
public:
    using Clock = std::function<double()>;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void addSink(std::shared_ptr<LogSink> sink) { sinks_.push_back(std::move(sink)); }
    void removeSink(const std::shared_ptr<LogSink>& sink);

    void write(LogLevel level, std::string text);
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }

private:
    Clock clock_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

} // namespace sk
