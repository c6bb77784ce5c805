/*
 * Turns the JSON form of a state table into indexed vectors and back. fromJson reads parameters,
 * then states, then the default and the transitions, because the later sections refer to earlier
 * ones by name and those names are resolved to indices on the spot. The first fault ends the read
 * with a status that says where it is. toJson reverses the mapping, turning indices into names,
 * and keeps to the forms that fromJson accepts. The field codecs at the end connect both
 * directions to the field system, for a plain table and for a shared one.
 */
#include "platform/media/animator_controller.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/core/field_codecs.h"

namespace sk {

namespace {

constexpr const char* kAny = "Any";

// These words must stay the same as those fromJson compares against, since toJson writes them into
// the table.
const char* typeName(AnimParamType t) {
    switch (t) {
        case AnimParamType::Int: return "int";
        case AnimParamType::Float: return "float";
        case AnimParamType::Bool: return "bool";
        case AnimParamType::Trigger: return "trigger";
    }
    return "?";
}

// A misspelt key would otherwise be ignored in silence and the table would run wrong.
Status onlyKeys(const Json& obj, std::initializer_list<const char*> allowed, const std::string& at) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : allowed) ok = ok || it.key() == k;
        if (!ok) return Status::error(at + ": unknown key \"" + it.key() + "\"");
    }
    return {};
}

// Resolves the parameter first, because its type decides which keys and values are allowed. The
// table's parameters must therefore be complete before any condition is read.
Result<AnimCondition> readCondition(const Json& c, const AnimatorController& table, const std::string& at) {
    if (!c.is_object() || !c.contains("param") || !c["param"].is_string())
        return Status::error(at + ": a condition needs a string \"param\"");
    const std::string name = c["param"].get<std::string>();
    AnimCondition cond;
    cond.param = table.parameterIndex(name);
    if (cond.param < 0) return Status::error(at + ": unknown parameter '" + name + "'");
    const AnimParamType type = table.parameters[static_cast<std::size_t>(cond.param)].type;
    const std::string what = at + " ('" + name + "', " + typeName(type) + ")";

    if (type == AnimParamType::Trigger) {
        // A trigger has nothing to compare, so { "param": "Attack", "is": true } is refused for
        // its extra key.
        if (Status s = onlyKeys(c, {"param"}, what); !s) return s;
        cond.op = AnimCondition::Op::Trigger;
        return cond;
    }
    if (type == AnimParamType::Bool) {
        if (Status s = onlyKeys(c, {"param", "is"}, what); !s) return s;
        if (!c.contains("is") || !c["is"].is_boolean()) return Status::error(what + ": needs \"is\": true or false");
        cond.op = AnimCondition::Op::Is;
        cond.value = c["is"].get<bool>() ? 1.0f : 0.0f;
        return cond;
    }
    const bool isInt = type == AnimParamType::Int;
    if (isInt) {
        if (Status s = onlyKeys(c, {"param", "equals", "notEquals", "greater", "less"}, what); !s) return s;
    } else if (Status s = onlyKeys(c, {"param", "greater", "less"}, what); !s) {
        return s;
    }
    // Counts the comparisons given, as exactly one is allowed. { "greater": 1, "less": 5 } counts
    // 2 and is an error; a range takes two conditions on the same parameter. For a float, onlyKeys
    // has already refused the two equality keys, so only the last two kinds can match.
    int ops = 0;
    const std::pair<const char*, AnimCondition::Op> kinds[] = {{"equals", AnimCondition::Op::Equals},
                                                              {"notEquals", AnimCondition::Op::NotEquals},
                                                              {"greater", AnimCondition::Op::Greater},
                                                              {"less", AnimCondition::Op::Less}};
    for (auto& [key, op] : kinds) {
        if (!c.contains(key)) continue;
        const Json& v = c[key];
        // An int parameter refuses 1.0, while a float parameter accepts a plain 1.
        if (isInt ? !v.is_number_integer() : !v.is_number())
            return Status::error(what + ": \"" + key + "\" needs " + (isInt ? "an integer" : "a number"));
        cond.op = op;
        cond.value = v.get<float>();
        ++ops;
    }
    if (ops != 1)
        return Status::error(what + (isInt ? ": needs one of \"equals\", \"notEquals\", \"greater\", \"less\""
                                           : ": needs one of \"greater\", \"less\""));
    return cond;
}

}  // namespace

int AnimatorController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

Result<AnimatorController> AnimatorController::fromJson(const Json& j) {
    AnimatorController t;
    // Null is the form toJson gives a table without states, so it reads back as an empty table and
    // not as an error.
    if (j.is_null()) return t;
    if (!j.is_object()) return Status::error("an animator state table is an object");
    if (Status s = onlyKeys(j, {"parameters", "states", "default", "transitions"}, "state table"); !s) return s;

    if (j.contains("parameters")) {
        const Json& ps = j["parameters"];
        if (!ps.is_object()) return Status::error("parameters: an object of name: type");
        for (auto it = ps.begin(); it != ps.end(); ++it) {
            AnimParam p{it.key()};
            // A type that isn't a string matches none of the four words and ends in the last
            // branch's error.
            const std::string type = it->is_string() ? it->get<std::string>() : std::string();
            if (type == "int") p.type = AnimParamType::Int;
            else if (type == "float") p.type = AnimParamType::Float;
            else if (type == "bool") p.type = AnimParamType::Bool;
            else if (type == "trigger") p.type = AnimParamType::Trigger;
            else return Status::error("parameters." + it.key() + ": type must be \"int\", \"float\", \"bool\" or \"trigger\"");
            t.parameters.push_back(std::move(p));
        }
    }

    // Requiring a state here is what makes the preset defaultState of 0 a valid index when
    // "default" is left out.
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        return Status::error("states: needs at least one state");
    const Json& states = j["states"];
    for (std::size_t i = 0; i < states.size(); ++i) {
        const Json& s = states[i];
        const std::string at = "states[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            return Status::error(at + ": needs a string \"name\"");
        AnimState st{s["name"].get<std::string>()};
        const std::string what = at + " ('" + st.name + "')";
        if (Status e = onlyKeys(s, {"name", "length", "loop"}, what); !e) return e;
        if (st.name == kAny) return Status::error(what + ": \"Any\" is reserved for transitions from every state");
        // Transitions find states by name and stateIndex returns the first match, so a second
        // state of the same name could never be reached.
        if (t.stateIndex(st.name) >= 0) return Status::error(what + ": a second state of that name");
        // normalised time divides by the length, so it must be a real duration
        if (!s.contains("length") || !s["length"].is_number() || !(s["length"].get<float>() > 0) ||
            !std::isfinite(s["length"].get<float>()))
            return Status::error(what + ": needs a \"length\" in seconds above 0");
        // The checks above test the float form on purpose: 1e-60 is above 0 as a double but
        // becomes 0 once stored here.
        st.length = s["length"].get<float>();
        if (s.contains("loop")) {
            if (!s["loop"].is_boolean()) return Status::error(what + ": \"loop\" is true or false");
            st.loop = s["loop"].get<bool>();
        }
        t.states.push_back(std::move(st));
    }

    if (j.contains("default")) {
        const Json& d = j["default"];
        // A default that isn't a string takes the same -1 as an unknown name, so one error covers
        // both.
        t.defaultState = d.is_string() ? t.stateIndex(d.get<std::string>()) : -1;
        if (t.defaultState < 0) return Status::error("default: names no state");
    }

    if (j.contains("transitions")) {
        const Json& ts = j["transitions"];
        if (!ts.is_array()) return Status::error("transitions: an array");
        for (std::size_t i = 0; i < ts.size(); ++i) {
            const Json& tr = ts[i];
            const std::string at = "transitions[" + std::to_string(i) + "]";
            if (!tr.is_object()) return Status::error(at + ": an object");
            if (Status e = onlyKeys(tr, {"from", "to", "when", "exitTime", "toSelf"}, at); !e) return e;
            AnimTransition x;
            if (!tr.contains("from") || !tr["from"].is_string()) return Status::error(at + ": needs \"from\"");
            const std::string from = tr["from"].get<std::string>();
            // kAny and a failed lookup are both -1, so the index can't tell them apart. The next
            // line compares the word itself, or a misspelt state would quietly become a transition
            // from any state.
            x.from = from == kAny ? AnimTransition::kAny : t.stateIndex(from);
            if (from != kAny && x.from < 0) return Status::error(at + ": unknown state '" + from + "'");
            const std::string to = tr.contains("to") && tr["to"].is_string() ? tr["to"].get<std::string>() : "";
            // "Any" works only as a source: no state may bear that name, so as a target it ends in
            // the unknown state error.
            x.to = t.stateIndex(to);
            if (x.to < 0) return Status::error(at + ": unknown state '" + to + "'");
            if (tr.contains("when")) {
                if (!tr["when"].is_array()) return Status::error(at + ": \"when\" is an array of conditions");
                for (std::size_t k = 0; k < tr["when"].size(); ++k) {
                    // The path grows with the nesting, so a fault reads like
                    // "transitions[2].when[0]: unknown parameter 'Sped'".
                    auto c = readCondition(tr["when"][k], t, at + ".when[" + std::to_string(k) + "]");
                    if (!c) return c.status();
                    x.conditions.push_back(*c);
                }
            }
            if (tr.contains("exitTime")) {
                if (!tr["exitTime"].is_number() || tr["exitTime"].get<float>() < 0)
                    return Status::error(at + ": \"exitTime\" is a normalised time, 0 or more");
                // An exit time of 0 still counts as given, because the test below asks whether the
                // optional holds a value. With no conditions, such a transition holds on the first
                // step in its state.
                x.exitTime = tr["exitTime"].get<float>();
            }
            // Animator::holds consults this only for transitions from any state. One that names
            // the same state as source and target restarts it without the flag.
            if (tr.contains("toSelf")) {
                if (!tr["toSelf"].is_boolean()) return Status::error(at + ": \"toSelf\" is true or false");
                x.toSelf = tr["toSelf"].get<bool>();
            }
            // with nothing to wait for it would fire in every frame
            if (x.conditions.empty() && !x.exitTime)
                return Status::error(at + ": needs a condition or an exit time");
            t.transitions.push_back(std::move(x));
        }
    }
    return t;
}

Json AnimatorController::toJson() const {
    // A table without states is written as null even if it has parameters, because fromJson
    // refuses an object that has no states.
    if (states.empty()) return nullptr;
    Json j = Json::object();
    Json ps = Json::object();
    for (const AnimParam& p : parameters) ps[p.name] = typeName(p.type);
    if (!parameters.empty()) j["parameters"] = ps;
    Json ss = Json::array();
    for (const AnimState& s : states) ss.push_back({{"name", s.name}, {"length", s.length}, {"loop", s.loop}});
    j["states"] = ss;
    // Written even when the source left it out, so the opening state no longer depends on the
    // order of the list. defaultState must be a valid index here.
    j["default"] = states[static_cast<std::size_t>(defaultState)].name;
    Json ts = Json::array();
    for (const AnimTransition& x : transitions) {
        // kAny is -1 and has to be caught before the value is used as an index into the states.
        Json tr{{"from", x.from == AnimTransition::kAny ? std::string(kAny) : states[static_cast<std::size_t>(x.from)].name},
                {"to", states[static_cast<std::size_t>(x.to)].name}};
        Json when = Json::array();
        for (const AnimCondition& c : x.conditions) {
            const AnimParam& p = parameters[static_cast<std::size_t>(c.param)];
            Json cj{{"param", p.name}};
            // Values are held as floats, but readCondition refuses 3.0 for an int parameter, so
            // the number goes out as the integer 3.
            auto number = [&] { return p.type == AnimParamType::Int ? Json(static_cast<int>(c.value)) : Json(c.value); };
            switch (c.op) {
                case AnimCondition::Op::Equals: cj["equals"] = number(); break;
                case AnimCondition::Op::NotEquals: cj["notEquals"] = number(); break;
                case AnimCondition::Op::Greater: cj["greater"] = number(); break;
                case AnimCondition::Op::Less: cj["less"] = number(); break;
                case AnimCondition::Op::Is: cj["is"] = c.value != 0; break;
                // The parameter name already written is the whole condition; readCondition would
                // reject any further key.
                case AnimCondition::Op::Trigger: break;
            }
            when.push_back(cj);
        }
        // Optional keys are left out when they hold their defaults, which fromJson restores for a
        // missing key.
        if (!when.empty()) tr["when"] = when;
        if (x.exitTime) tr["exitTime"] = *x.exitTime;
        if (x.toSelf) tr["toSelf"] = true;
        ts.push_back(tr);
    }
    if (!ts.empty()) j["transitions"] = ts;
    return j;
}

// Parses into a separate table first, so a failed read leaves the caller's value as it was.
Status FieldCodec<AnimatorController>::read(const Json& j, AnimatorController& v, FieldReadContext&) {
    auto t = AnimatorController::fromJson(j);
    if (!t) return t.status();
    v = std::move(*t);
    return {};
}

Json FieldCodec<AnimatorController>::write(const AnimatorController& v) { return v.toJson(); }

// The table is built on the first call and later calls return the same pointer. Animator uses it
// as its initial controller_, so the member can be dereferenced from the start.
const std::shared_ptr<const AnimatorController>& AnimatorController::none() {
    static const auto empty = std::make_shared<const AnimatorController>();
    return empty;
}

Status FieldCodec<std::shared_ptr<const AnimatorController>>::read(const Json& j,
                                                                    std::shared_ptr<const AnimatorController>& v,
                                                                    FieldReadContext& ctx) {
    if (j.is_null()) {
        // Null becomes the shared empty table and not a null pointer, because Animator
        // dereferences controller_ without a test.
        v = AnimatorController::none();
        return {};
    }
    return codec::readShared<AnimatorController>(j, v, ctx, [](const Json& n) { return AnimatorController::fromJson(n); });
}

// A null pointer and a table without states are both written as null, and both come back as the
// table from none().
Json FieldCodec<std::shared_ptr<const AnimatorController>>::write(const std::shared_ptr<const AnimatorController>& v) {
    return v ? v->toJson() : Json(nullptr);
}

} // namespace sk
