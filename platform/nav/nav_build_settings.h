#pragma once
// How a nav mesh is baked: the agent it is cut for and the voxel grid it is sampled on.
// The defaults suit a human soldier.

namespace sk {

struct NavBuildSettings {
    float agentRadius = 0.5f;    // walls and edges are kept this far from the walkable area
    float agentHeight = 2.0f;    // clearance needed under ceilings
    float agentMaxClimb = 0.4f;  // steps up to this height are walkable
    float agentMaxSlope = 45.0f; // degrees
    float cellSize = 0.25f;      // horizontal voxel size
    float cellHeight = 0.1f;     // vertical voxel size; the mesh sits within this of the floor
    float minRegionArea = 2.0f;  // square metres; smaller islands are dropped
};

} // namespace sk
