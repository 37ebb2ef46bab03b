// All of the engine's math types in one include.
#pragma once

#include "foundation/AffineTransform.h"
#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/MathBase.h"
#include "foundation/Quaternion.h"
#include "foundation/Vec2.h"
#include "foundation/Vec3.h"
#include "foundation/Vec4.h"
