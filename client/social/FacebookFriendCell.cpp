#include "social/FacebookFriendCell.h"

#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "social/InviteFacebookFriends.h"

FacebookFriendCell::FacebookFriendCell() {
    action("ChallengeFriends", [this] { ChallengeFriends(); });
}

FacebookFriendCell::~FacebookFriendCell() = default;

void FacebookFriendCell::Awake() {
    bind();
}

// Rows are filled the moment they are made, before they are first shown, so the labels
// are found below the row.
void FacebookFriendCell::bind() {
    if (playerName) return;
    playerName = gameObject().findDescendant("playerName");
    playerImage = gameObject().findDescendant("playerImage");
    onlineIcon = gameObject().findDescendant("onlineIcon");
    OnlineText = gameObject().findDescendant("OnlineText");
}

void FacebookFriendCell::UpdateCell(const std::string& fbid, const std::string& fbname,
                                    const std::string& fbimage, bool status) {
    bind();
    frndID = fbid;
    SecurePlayerPrefs::SetString("OPPONENT_ID", fbid);
    screen::setText(playerName, fbname);
    isOnline = status;
    screen::setShown(OnlineText, status);
    screen::setShown(onlineIcon, status);
    if (!downloads_) downloads_ = std::make_unique<PictureDownload>(engine());
    // A picture that fails to arrive leaves the row's picture as it was.
    downloads_->fetch(fbimage, [this](const std::string& sprite) {
        if (sprite.empty() || !playerImage) return;
        if (!playerImage->image()) playerImage->addImage();
        playerImage->image()->sprite = sprite;
    });
}

void FacebookFriendCell::ChallengeFriends() {
    SecurePlayerPrefs::SetString("CHALLENGE_FRIEND", "CHALLENGE_FRIEND");
    SecurePlayerPrefs::SetString("FB_FRND_ID", frndID);
    screen::callOperation(engine().findAny("Canvas"), "ChallengeFB");
    screen::setShown(engine().findAny("invitePanel"), false);
    // The lobby's invite panel holds the friends list: it closes too, so the stake panel
    // the challenge opens is not covered.
    for (engine::GameObject* up = gameObject().parent(); up; up = up->parent())
        if (up->controller<InviteFacebookFriends>()) up->setActive(false);
}
