/*
 * Each line goes from Log::write to the attached sinks in the order they were added. Until endBoot
 * runs it also goes into a buffer, which addSink replays to a newcomer before that sink joins the
 * list.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace sk {

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void ConsoleSink::write(const LogLine& line) {
    if (line.level < minimum_) return;
    std::fprintf(stderr, "[%9.3f] %s: %s\n", line.time, logLevelName(line.level), line.text.c_str());
}

bool CaptureSink::contains(std::string_view text) const { return count(text) > 0; }

std::size_t CaptureSink::count(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    for (const LogLine& line : boot_) sink->write(line);
    sinks_.push_back(std::move(sink));
}

void Log::endBoot() {
    if (!booting_) return;
    booting_ = false;
    boot_.clear();
    boot_.shrink_to_fit();
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    // Drops every entry equal to the sink, so one added twice goes entirely and an unknown one
    // changes nothing.
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Log::write(LogLevel level, std::string text) {
    LogLine line{clock_ ? clock_() : 0.0, level, std::move(text)};
    for (auto& sink : sinks_) sink->write(line);
    // Last, because the move empties the line's text, which the sinks must read first.
    if (booting_) boot_.push_back(std::move(line));
}

} // namespace sk
