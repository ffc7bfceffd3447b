#pragma once
// What the sequence animation layer reads of the model an animation is
// built for: its serial number (the key under which a sequence keeps the
// model's animation), its construction progress, whether an edit is
// transforming it, and its label table (the label centres the kestrel7
// frames are built around). The engine's runtime model implements it;
// tests implement it directly.
//
// Read on the main thread; the label table is copied before a build
// worker sees it.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/model/ModelConstructedState.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimationModel {
public:
    AnimationModel() = default;
    AnimationModel(const AnimationModel&) = delete;
    AnimationModel& operator=(const AnimationModel&) = delete;
    virtual ~AnimationModel() = default;

    // From a process-wide counter when the model is decoded.
    virtual uint32_t GetSerialNumber() const = 0;
    virtual ModelConstructedState GetConstructedState() const = 0;
    // An edit has been applied to the model (its data no longer matches
    // what it was decoded from).
    virtual bool IsTransformed() const = 0;
    // An edit is under way.
    virtual bool TransformStarted() const = 0;
    virtual std::span<const LabelCentre> GetLabelTable() const = 0;
};

} // namespace zun::graphics
