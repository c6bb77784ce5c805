/*
 * Presses buttons from code, found by a bound method and its argument or by the back key mark.
 * Both ways end in Button::click, so its conditions hold here too.
 */
#include "platform/ui/button_press.h"

namespace sk {

std::vector<Button*> findButtons(World& world, std::string_view method, std::string_view arg) {
    std::vector<Button*> out;
    for (Button* b : world.findObjectsOfType<Button>()) {
        if (!b->enabled()) continue;
        for (const ButtonBinding& binding : b->onClick)
            if (binding.method == method && b->argumentText(binding) == arg) {
                out.push_back(b);
                break;
            }
    }
    return out;
}

const char* pressResultName(PressResult r) {
    switch (r) {
        case PressResult::Clicked: return "clicked";
        case PressResult::NotInteractable: return "not interactable";
        case PressResult::NotFound: return "no such button";
    }
    return "?";
}

// Clicks matches in turn and stops at the first that accepts; NotInteractable means some matched
// but all refused.
PressResult pressButton(World& world, std::string_view method, std::string_view arg) {
    std::vector<Button*> found = findButtons(world, method, arg);
    if (found.empty()) return PressResult::NotFound;
    for (Button* b : found)
        if (b->click()) return PressResult::Clicked;
    return PressResult::NotInteractable;
}

namespace {
// Visits parents before children and overwrites found each time, so the last marked button in tree
// order wins. An inactive entity hides its whole subtree.
void lastBackButton(Entity& e, Button*& found) {
    if (!e.activeInHierarchy() || e.destroyed()) return;
    if (Button* b = e.getComponent<Button>(); b && b->enabled() && b->backKey) found = b;
    for (Transform* child : e.transform().children()) lastBackButton(child->entity(), found);
}
}  // namespace

PressResult pressBackKey(World& world) {
    Button* top = nullptr;
    for (Entity* root : world.rootEntities()) lastBackButton(*root, top);
    if (!top) return PressResult::NotFound;
    return top->click() ? PressResult::Clicked : PressResult::NotInteractable;
}

} // namespace sk
