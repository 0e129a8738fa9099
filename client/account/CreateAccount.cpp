/*
 * Runs the sign-up form from typing to the lobby. CreateAction checks the fields and asks whether
 * the account exists; if it does not, the code panel opens and receives the sign-up record. The
 * code-verified event then triggers a login, whose token is stored before the session refresh, and
 * the verification event loads the lobby. One spinner spans the whole chain, so the paths that end
 * it early must hide it. Separately, Update copies the shared touch keyboard's text into the field
 * whose flag is set, and the form slides up for the three lower fields.
 */
#include "account/CreateAccount.h"

#include "api/APIManager.h"
#include "api/ApiReplies.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

namespace {

const char* const kNoAnswer = "Could not reach the server. Please try again.";
const char* const kNoSession = "Could not load your account. Please try again.";

// How far the form moves up for the password, confirm and referral fields.
constexpr float kPasswordLift = 150, kConfirmLift = 250, kReferralLift = 300;
constexpr double kLiftSeconds = 0.5;

}  // namespace

CreateAccount::CreateAccount() {
    action("CreateAction", [this] { CreateAction(); });
    action("showAvatarPanel", [this] { showAvatarPanel(); });
    action("LoginAction", [this] { LoginAction(); });
    action("BackbuttonAction", [this] { BackbuttonAction(); });
    action("NameAction", [this] { NameAction(); });
    action("EmailAction", [this] { EmailAction(); });
    action("MobileAction", [this] { MobileAction(); });
    action("PasswordAction", [this] { PasswordAction(); });
    action("ConfirmPasswordAction", [this] { ConfirmPasswordAction(); });
    action("RefralCodeAction", [this] { RefralCodeAction(); });
    action("ValueChangeRefralCode", [this] { ValueChangeRefralCode(); });
    action("disableallKeyboard", [this] { disableallKeyboard(); });
}

void CreateAccount::Awake() {
    needs({"player_name", "email", "password", "conform_password", "mobile", "loading",
           "refralCode", "HoderPanel", "AVATARPanel", "avatarImage", "optPanel"});
    player_name = ref("player_name");
    email = ref("email");
    password = ref("password");
    conform_password = ref("conform_password");
    mobile = ref("mobile");
    loading = ref("loading");
    refralCode = ref("refralCode");
    HoderPanel = ref("HoderPanel");
    AVATARPanel = ref("AVATARPanel");
    avatarImage = ref("avatarImage");
    optPanel = ref("optPanel");
    // The rest height is read once, before any move, because all later positions are computed from
    // it.
    if (HoderPanel) holderRestY_ = HoderPanel->transform.position.y;
    screen::setShown(loading, false);
    screen::setShown(AVATARPanel, false);
    screen::setShown(optPanel, false);
}

void CreateAccount::OnEnable() {
    // A second enable without a disable in between must not subscribe again, or one event would
    // run its handler twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onSelectAvtar.subscribe(this, &CreateAccount::onSelectAvtar));
    subscriptions_.add(GameDelegate::onVarifyOTP.subscribe(this, &CreateAccount::onVarifyOTP));
    subscriptions_.add(GameDelegate::onUserVerificationDone.subscribe(
        this, &CreateAccount::onUserVerificationDone));
}

void CreateAccount::OnDisable() {
    subscriptions_.clear();
}
void CreateAccount::OnDestroy() {
    subscriptions_.clear();
}

void CreateAccount::toast(const std::string& text) {
    GameConstantData::showToast(&gameObject(), text);
}

// The order follows the form, so the player is told about one problem at a time. It runs again
// after the code is verified, because the fields are read afresh for the login.
bool CreateAccount::validateField() {
    const std::string name = screen::textOf(player_name);
    const std::string mail = screen::textOf(email);
    const std::string phone = screen::textOf(mobile);
    const std::string pass = screen::textOf(password);
    const std::string confirm = screen::textOf(conform_password);
    const char* problem = nullptr;
    if (name.empty())
        problem = "Enter Player Name";
    else if (mail.empty())
        problem = "Enter Email Id ";
    else if (!GameConstantData::validateEmail(mail))
        problem = "Enter Valid email id ";
    else if (phone.empty())
        problem = "Please enter your mobile number.";
    else if (screen::characterCount(phone) != 10)
        problem = "Please enter 10 digit mobile number.";
    else if (pass.empty())
        problem = "Enter password";
    else if (confirm.empty())
        problem = "Enter confirm password";
    else if (pass != confirm)
        problem = "Password Not Match";
    if (problem) {
        toast(problem);
        return false;
    }
    return true;
}

void CreateAccount::CreateAction() {
    if (!engine().device().networkReachable()) return;
    if (!validateField()) return;
    APIManager* api = APIManager::getInstance();
    if (api) api->StopLoading();
    screen::setShown(loading, true);
    if (!api) return;
    // validateField has just shown that both password fields match, so the confirm field can stand
    // for the password here.
    SignUpDetails d{screen::textOf(player_name), screen::textOf(email),
                    screen::textOf(mobile),      screen::textOf(conform_password),
                    screen::textOf(refralCode),  AvatarName};
    api->startRequest(ApiRequests::userExist(d),
                      life_.reply([this](bool status, const std::string& reply) {
                          onUserExistReply(status, reply);
                      }));
}

void CreateAccount::onUserExistReply(bool status, const std::string& reply) {
    // A failed request and an unreadable reply both become nullopt, so one branch handles them.
    const auto parsed = status ? ApiReply::parse(reply) : std::nullopt;
    if (!parsed) {
        // Nothing else would ever take the spinner down.
        stopWaiting(kNoAnswer);
        return;
    }
    // Here "NOT_OK" is the go-ahead: the check found no such account, so sign-up continues.
    // Another status ends the attempt with the server's message.
    if (parsed->status == "NOT_OK") {
        // Shown first, so that the panel is listening before the event is raised.
        screen::setShown(optPanel, true);
        // From now on Update treats a hidden code panel as the player having cancelled.
        codePanelOpen_ = true;
        SignUpDetails d{screen::textOf(player_name), screen::textOf(email),
                        screen::textOf(mobile),      screen::textOf(conform_password),
                        screen::textOf(refralCode),  AvatarName};
        // The record travels as JSON text with the code request, and this class sends no separate
        // sign-up request. The fields are read again here, so it holds what the form shows when
        // the reply arrives.
        const std::string record =
            ApiRequests::signUpRecord(d, ApiSettings::current().clientKey,
                                      engine().device().appVersion(), engine().device().deviceId())
                .dump();
        GameDelegate::sendOTP(d.mobile, "SIGN_UP", d.name + " want to sign up", "", record);
        return;
    }
    toast(parsed->message);
    screen::setShown(loading, false);
}

void CreateAccount::onVarifyOTP() {
    // Cleared before the panel is hidden; otherwise Update would take the hiding for a cancel and
    // drop the spinner during the login.
    codePanelOpen_ = false;
    screen::setShown(optPanel, false);
    // The spinner has been up since the check; a stop here must not leave it turning.
    if (!engine().device().networkReachable() || !validateField()) {
        screen::setShown(loading, false);
        return;
    }
    screen::setShown(loading, true);
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // Login uses the mobile number and password still in the form, which is why the fields were
    // checked again above.
    api->startRequest(ApiRequests::login(screen::textOf(mobile), screen::textOf(conform_password)),
                      life_.reply([this](bool status, const std::string& reply) {
                          onLoginReply(status, reply);
                      }));
}

void CreateAccount::onLoginReply(bool status, const std::string& reply) {
    const auto parsed = status ? ApiReply::parse(reply) : std::nullopt;
    if (!parsed) {
        stopWaiting(kNoAnswer);
        return;
    }
    if (parsed->ok()) {
        SecurePlayerPrefs::SetString("TOKEN", ApiReplies::loginToken(*parsed));
        // Set before the refresh starts, so that a failure event raised during that call is
        // already recognised as belonging to this sign-up.
        waitingForSession_ = true;
        if (GameManager* session = GameManager::getInstance())
            session->RefreshGameServer();
        else
            stopWaiting(kNoSession);
        return;
    }
    toast(parsed->message);
    screen::setShown(loading, false);
}

// Common exit for a broken chain. The flag is cleared first, so a later failed verification event
// finds nobody waiting and shows no second toast.
void CreateAccount::stopWaiting(const std::string& why) {
    waitingForSession_ = false;
    screen::setShown(loading, false);
    if (APIManager* api = APIManager::getInstance()) api->StopLoading();
    toast(why);
}

void CreateAccount::onUserVerificationDone(const std::string&, bool status) {
    if (status) {
        waitingForSession_ = false;
        engine().loadScene("LobiScene");
        return;
    }
    // The event is shared with other screens, so a failure counts here only while this sign-up is
    // waiting for its session.
    if (waitingForSession_) stopWaiting(kNoSession);
}

// The one name yields two strings: a button called "3" shows the sprite "Avtar/3" and puts
// "AVTAR-3" in the sign-up details. The image component is added on first use if the object has
// none.
void CreateAccount::onSelectAvtar(const std::string& name) {
    if (avatarImage) {
        if (!avatarImage->image()) avatarImage->addImage();
        avatarImage->image()->sprite = "Avtar/" + name;
    }
    AvatarName = "AVTAR-" + name;
    screen::setShown(AVATARPanel, false);
}

void CreateAccount::showAvatarPanel() {
    screen::setShown(AVATARPanel, true);
}
void CreateAccount::LoginAction() {
    engine().loadScene("LoginScene");
}
void CreateAccount::BackbuttonAction() {
    engine().loadScene("firstScene");
}

void CreateAccount::disableallKeyboard() {
    mobileKeyBoard = nameKeyBoard = emailKeyBoard = false;
    passwordKeyBoard = confirmPasswordKeyBoard = refralKeyBoard = false;
}

// flag refers to one of the six field flags. It must be set last, since disableallKeyboard clears
// them all; this keeps at most one set. Resetting openKeyBoard means the keyboard must be seen
// open again before a Done status is accepted.
void CreateAccount::openKeyboardFor(engine::GameObject* field, bool& flag) {
    disableallKeyboard();
    const auto kind = field && field->input() ? field->input()->kind : engine::TextKind::Default;
    engine().textEntry().open(screen::textOf(field), kind, field);
    keyboard = true;
    openKeyBoard = false;
    flag = true;
}

void CreateAccount::NameAction() {
    openKeyboardFor(player_name, nameKeyBoard);
}
void CreateAccount::EmailAction() {
    openKeyboardFor(email, emailKeyBoard);
}
void CreateAccount::MobileAction() {
    openKeyboardFor(mobile, mobileKeyBoard);
}
void CreateAccount::PasswordAction() {
    openKeyboardFor(password, passwordKeyBoard);
    // Must follow openKeyboardFor, because the lift is chosen from the flag set there.
    ValueChangeRefralCode();
}
void CreateAccount::ConfirmPasswordAction() {
    openKeyboardFor(conform_password, confirmPasswordKeyBoard);
    ValueChangeRefralCode();
}
void CreateAccount::RefralCodeAction() {
    openKeyboardFor(refralCode, refralKeyBoard);
    ValueChangeRefralCode();
}

// The holder moves between its rest position and one lift above it, never relative to
// where it happens to be: a done before the last move ended, or a second lower field picked
// while the form is up, would otherwise leave the form off its place for good.
void CreateAccount::moveHolderTo(float lift) {
    if (!HoderPanel) return;
    // Two running moves would pull the panel to different heights, so the earlier one is
    // cancelled. An id of 0 means no move has been started yet.
    if (holderTween_) engine().tweens().cancel(holderTween_);
    engine::Vec2 to = HoderPanel->transform.position;
    // With a rest height of 900, the password field moves the form to 750 and the confirm field
    // then to 650, not 500, because the lift is taken from the rest height.
    to.y = holderRestY_ - lift;  // screen y grows downwards: up is a smaller y
    holderTween_ = engine().tweens().move(HoderPanel, to, kLiftSeconds, engine().time());
    // Records the target of the move, not the position reached so far, so a repeated request
    // during the animation can be recognised.
    holderLift_ = lift;
}

// Name, e-mail and mobile give 0, which ValueChangeRefralCode takes as no reason to move.
float CreateAccount::liftForOpenField() const {
    if (passwordKeyBoard) return kPasswordLift;
    if (confirmPasswordKeyBoard) return kConfirmLift;
    if (refralKeyBoard) return kReferralLift;
    return 0;
}

void CreateAccount::ValueChangeRefralCode() {
    const float lift = liftForOpenField();
    if (lift == 0) return;
    // isMovePanel is true while the form is down or on its way down. Once it is up, typing more
    // characters in the same field asks for the same lift and must not restart the animation; a
    // different lower field has another lift and does move it.
    if (!isMovePanel && lift == holderLift_) return;
    moveHolderTo(lift);
    isMovePanel = false;
}

// Clears the flags of the three lower fields, then lowers the form if it is up. The second call in
// a row finds isMovePanel true and starts no move.
void CreateAccount::DownPanelName() {
    passwordKeyBoard = confirmPasswordKeyBoard = refralKeyBoard = false;
    if (isMovePanel) return;
    moveHolderTo(0);
    isMovePanel = true;
}

// The order of steps matters: a change of keyboard owner is detected before text is copied, so
// another field's text is not written into this screen's field.
void CreateAccount::Update() {
    // The player closed the code panel: sign-up waits for nothing now.
    if (codePanelOpen_ && !screen::isShown(optPanel)) {
        codePanelOpen_ = false;
        screen::setShown(loading, false);
    }
    engine::TextEntry& entry = engine().textEntry();
    // Another field took the shared keyboard: the one this screen opened is gone.
    if (keyboard && entry.visible() && entry.target() != nullptr) {
        engine::GameObject* mine = nullptr;
        if (nameKeyBoard)
            mine = player_name;
        else if (emailKeyBoard)
            mine = email;
        else if (passwordKeyBoard)
            mine = password;
        else if (confirmPasswordKeyBoard)
            mine = conform_password;
        else if (refralKeyBoard)
            mine = refralCode;
        else if (mobileKeyBoard)
            mine = mobile;
        // If no flag is set, mine stays null and differs from the non-null target, so the keyboard
        // is given up in that case too.
        if (entry.target() != mine) {
            keyboard = false;
            DownPanelName();
        }
    }
    // Done is accepted only after the keyboard has been seen open, so a Done status left from an
    // earlier entry does not lower the form as soon as a new field is opened.
    if (!openKeyBoard && keyboard && entry.visible()) openKeyBoard = true;
    if (keyboard && entry.status() == engine::TextEntry::Status::Done && openKeyBoard) {
        DownPanelName();
        openKeyBoard = false;
    }
    // Runs on each update while the keyboard is ours, so the field follows the typing instead of
    // being filled at the end.
    if (keyboard) {
        const std::string& t = entry.text();
        if (nameKeyBoard) screen::setText(player_name, t);
        if (emailKeyBoard) screen::setText(email, t);
        if (passwordKeyBoard) screen::setText(password, t);
        if (confirmPasswordKeyBoard) screen::setText(conform_password, t);
        if (refralKeyBoard) screen::setText(refralCode, t);
        if (mobileKeyBoard) screen::setText(mobile, t);
    }
    if (engine().input().backPressed()) engine().loadScene("firstScene");
}

void CreateAccount::FixedUpdate() {
    if (screen::isShown(loading)) screen::turn(loading, 5);
}
