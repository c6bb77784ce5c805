#pragma once
// The kit's few calls into navigation, in one place.

namespace sk {

class NpcAgent;

// Halts the soldier's nav agent where it stands (death).
void stopNavAgent(NpcAgent& agent);

}  // namespace sk
