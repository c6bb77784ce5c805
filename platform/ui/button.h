#pragma once
// A UI button. A click calls the methods bound to it in scene data (see MethodRegistry),
// and does nothing while the button is not interactable or is switched off.
//
// A binding is written as
//   { "target": "<entity path>", "component": "<TypeName>", "method": "<Name>",
//     "arg": "<string>" | "argEntity": "<entity path>" | "argSelf": true | nothing }
// "argSelf" passes the button's own entity (level buttons pass themselves). The field
// "onClick" holds one binding or a list of them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/method_registry.h"

namespace sk {

struct ButtonBinding {
    enum class Arg { None, String, Entity, Self };

    Ref<Entity> target;
    std::string component;
    std::string method;
    Arg arg = Arg::None;
    std::string text;       // Arg::String
    Ref<Entity> argEntity;  // Arg::Entity
};

// Read in place: entity paths are resolved into these elements once the file is built.
template <>
struct FieldCodec<std::vector<ButtonBinding>> {
    static Status read(const Json& j, std::vector<ButtonBinding>& v, FieldReadContext& ctx);
    static Json write(const std::vector<ButtonBinding>& v);
    static std::string typeName() { return "button bindings"; }
};

// Calls one binding for `owner` (a button's entity, or the entity whose event fired): the
// named method on the first fitting component of the target, with the binding's argument
// ("argSelf" passes `owner`). A binding that cannot be called (unknown method, an argument
// of another kind than the method takes, a target or argument entity that is gone, no
// fitting component) is skipped with a warning that starts with `caller` and the owner's
// path. True when the method ran.
bool invokeBinding(World& world, const ButtonBinding& b, Entity& owner, std::string_view caller = "button");

class Button : public Component {
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;
    // The phone's back key presses this button while it is the topmost shown one so
    // marked (a panel's BACK or CLOSE); see pressBackKey.
    bool backKey = false;

    // True when the click went through (interactable and switched on).
    bool click();

    // The argument a binding passes, as the scenario runner names it: the string, or the
    // name of the entity.
    std::string argumentText(const ButtonBinding& b) const;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("interactable", &T::interactable).field("onClick", &T::onClick).field("backKey", &T::backKey);
    }
};

} // namespace sk
