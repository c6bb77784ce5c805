#pragma once
// The game's shared statics by name ("GameManager.HeadSho"), for scenario checks and the
// run report. The program registers each one beside the types it wires.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sk::app {

class StaticsTable {
public:
    using Reader = std::function<nlohmann::json()>;
    void add(std::string name, Reader read) { readers_[std::move(name)] = std::move(read); }
    const Reader* find(const std::string& name) const {
        auto it = readers_.find(name);
        return it == readers_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : readers_) out.push_back(entry.first);
        return out;
    }
    nlohmann::json all() const {
        nlohmann::json out = nlohmann::json::object();
        for (auto& [name, read] : readers_) out[name] = read();
        return out;
    }

private:
    std::map<std::string, Reader> readers_;
};

} // namespace sk::app
