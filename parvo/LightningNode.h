#pragma once

#include "EffectMath.h"
#include "halvex/render/GeoStream.h"

namespace Parvo {

// One bolt of lightning: a polyline whose inner points are pushed sideways
// (along `spread`) at random, and rebuilt straight and jittered anew after
// an interval of the effects' clock. Emits its ribbon into a shared stream.
class LightningNode {
public:
    explicit LightningNode(int count);
    virtual ~LightningNode();
    LightningNode(const LightningNode&) = delete;
    LightningNode& operator=(const LightningNode&) = delete;

    // Places the end points (and sets the sideways direction); the first
    // form also straightens the line between them.
    virtual void SetEndpoints(const Vec3& start, const Vec3& end);
    virtual void SetEndpointsOnly(const Vec3& start, const Vec3& end);
    virtual void Straighten();
    virtual void Jitter(float amount);
    virtual void DrawBolt(float amplitude, float interval) = 0;

    Vec3 Point(int i) const { return Vec3(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]); }

    float nextRebuild = 0;
    float spread[3] = {0, 0, 0};
    float* points;
    int32_t count;
    float phase;
    bool enabled = true;

protected:
    // Straighten and jitter again when the interval has passed since the last rebuild.
    void RebuildWhenDue(float amplitude, float interval);
    // Displaces point i sideways by up to amount.
    void Displace(int i, float amount);
};

} // namespace Parvo
