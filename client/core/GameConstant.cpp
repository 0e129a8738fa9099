#include "GameConstant.h"

#include "APIManager.h"

void GameConstant::showToast(engine::GameObject* /*anchor*/, const std::string& text) {
    if (auto* api = APIManager::getInstance()) api->ShowPopUp(text);
}
