#pragma once
// The engine log: information, warning and error lines, each stamped with the game clock,
// handed to every attached sink. Tests attach a capture sink and read the lines back.
//
// The lines of the boot (written before the first frame: opening the prefs store, building
// the first scene) are held until that frame, and a sink attached during the boot is handed
// them too: a program attaches its report's sink only once the world is made, and the
// store's complaints about what it found on disk come before that.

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
    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    // The first frame begins: sinks attached from now on see only the lines after it.
    void endBoot();

    void write(LogLevel level, std::string text);
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    // Whether a line written now reaches anyone: a line made only for the log (a frequent
    // one, in the middle of a fight) need not be made when nobody reads it.
    bool heard() const { return booting_ || !sinks_.empty(); }

private:
    Clock clock_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
    std::vector<LogLine> boot_;
    bool booting_ = true;
};

} // namespace sk
