#include "lobby/SignOut.h"

#include "api/APIManager.h"
#include "api/ApiRequests.h"
#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"

void signOutUser() {
    // Sent first: the channel reads the token it carries when the request starts. Without a
    // callback the reply is dropped unread, so an older server's refusal is harmless.
    if (APIManager* api = APIManager::getInstance()) {
        api->ShowLoadingPage = false;
        api->startRequest(ApiRequests::logout());
    }
    for (const char* key : kUserScopedKeys) SecurePlayerPrefs::SetString(key, "");
    GameConstantData::MyFriendsList.clear();
    GameConstant::MyFriendsList.clear();
}
