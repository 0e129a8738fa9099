/*
 * Runs the pop-up for challenging an online friend. Awake finds its objects and creates the
 * picture downloader, which loadImage then uses to fill the friend's image. A challenge stores the
 * table type for the match screen, loads that screen and dismisses the pop-up.
 */
#include "lobby/FrndReachOnline.h"

#include "core/SecurePlayerPrefs.h"
#include "lobby/PictureDownload.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

FrndReachOnline::FrndReachOnline() {
    action("ChallengeFrnd", [this] { ChallengeFrnd(); });
    action("DismisAction", [this] { DismisAction(); });
    needs({"FrndName", "player_Image", "ClosePanel", "ChallengeBtn"});
}

FrndReachOnline::~FrndReachOnline() = default;

void FrndReachOnline::Awake() {
    FrndName = ref("FrndName");
    player_Image = ref("player_Image");
    ClosePanel = ref("ClosePanel");
    ChallengeBtn = ref("ChallengeBtn");
    downloads_ = std::make_unique<PictureDownload>(engine());
}

void FrndReachOnline::OnDestroy() {
    // From here on loadImage returns at its null check, as it does before Awake.
    downloads_.reset();
}

void FrndReachOnline::ChallengeFrnd() {
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "FB_FRIEND_ONLINE");
    engine().loadScene("GameScene");
    DismisAction();
}

void FrndReachOnline::DismisAction() {
    screen::setShown(ClosePanel, false);
    gameObject().setActive(false);
}

void FrndReachOnline::setPicture(const std::string& sprite) {
    if (!player_Image) return;
    // The object may come without an image component, so one is added before its sprite is set.
    if (!player_Image->image()) player_Image->addImage();
    player_Image->image()->sprite = sprite;
}

void FrndReachOnline::loadImage(const std::string& url) {
    if (!downloads_) return;
    downloads_->fetch(url, [this](const std::string& sprite) {
        // An empty sprite name means the download gave no picture.
        setPicture(sprite.empty() ? "images/user-default" : sprite);
    });
}
