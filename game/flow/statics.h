#pragma once
// The game's process-wide statics live on their classes (GameManager::HeadSho, Menu::inst
// ...). A process starts them at 0, false and none; tests and the program that run many
// worlds in one process put them back with this.

namespace game {

void resetFlowStatics();

}  // namespace game
