#include "scene/TransitionScene.h"

namespace gx {

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() = default;

}  // namespace gx
