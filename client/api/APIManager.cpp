/*
 * Carries the client's requests over one HTTP channel that outlives scene changes, together with
 * the loading overlay and the message pop-up. Awake registers the first instance, builds the
 * channel and finds or creates both displays. startRequest adds the common fields and posts the
 * form; the pump polls the channel, and complete then settles the overlay, sorts the reply and
 * calls the caller back. Two flags shared with callers steer the overlay: ShowLoadingPage for
 * raising it, AutoHideLoading for dropping it on a reply.
 */
#include "api/APIManager.h"

#include <nlohmann/json.hpp>

#include "api/ApiLogMask.h"
#include "api/CoinFormat.h"
#include "api/GameManager.h"
#include "core/PopUpScript.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace {

APIManager* g_instance = nullptr;

}  // namespace

APIManager::APIManager() = default;

APIManager::~APIManager() {
    if (g_instance != this) return;
    g_instance = nullptr;
    install(nullptr);
}

APIManager* APIManager::getInstance() {
    return g_instance;
}

void APIManager::Awake() {
    if (g_instance && g_instance != this) {
        // A later screen brought its own channel; the first one stays.
        gameObject().destroy();
        return;
    }
    g_instance = this;
    install(this);
    live_ = true;
    engine().dontDestroyOnLoad(&gameObject());
    http_ = std::make_unique<engine::HttpClient>();
    // The pump uses http_ through this, so OnDestroy has to remove it before the client is reset.
    pumpId_ = engine().addPump([this] { http_->poll(); });
    try {
        settings_ = ApiSettings::current();
    } catch (const std::exception& e) {
        // The client may run without a settings file: the channel still works, and its
        // requests fail through their callbacks for want of an address.
        log(std::string("API settings missing: ") + e.what());
    }
    URL = settings_.endpoint();

    needs({"Loading", "PopUp"});
    Loading = ref("Loading");
    if (!Loading) {
        Loading = engine().createObject("Loading", &gameObject());
        Loading->transform.size = engine().canvasSize();
        Loading->addImage().color = {0, 0, 0, 150};
        engine::GameObject* label = engine().createObject("LoadingText", Loading);
        label->addText().value = "Loading...";
    }
    Loading->setActive(false);
    // Three sources in turn: an object in the scene, the template, then one built in code, so
    // PopUp is set whichever of them is there.
    engine::GameObject* popUp = ref("PopUp");
    if (!popUp && engine().library().hasScene("_prefeb/PopUp")) {
        try {
            popUp = engine().instantiate("_prefeb/PopUp", &gameObject());
        } catch (const std::exception& e) {
            log(std::string("PopUp template failed: ") + e.what());
            popUp = nullptr;
        }
    }
    if (popUp) {
        PopUp = popUp->controller<PopUpScript>();
        if (!PopUp) PopUp = &popUp->addController<PopUpScript>();
        popUp->setActive(false);
    } else {
        PopUp = &PopUpScript::create(engine(), &gameObject());
    }
}

void APIManager::OnDestroy() {
    // A duplicate that left Awake early never set live_ and has no pump or channel to take down.
    if (!live_) return;
    engine().removePump(pumpId_);
    http_.reset();
    if (g_instance == this) {
        g_instance = nullptr;
        install(nullptr);
    }
    live_ = false;
}

void APIManager::log(const std::string& line) {
    engine().log().write(line);
}

void APIManager::logReply(const std::string& prefix, const std::string& body) {
    log(prefix + ApiLogMask::reply(body));
}

bool APIManager::overlayShown() const {
    return Loading && Loading->activeSelf();
}

void APIManager::ShowLoading() {
    if (Loading) Loading->setActive(true);
}

void APIManager::hideOverlay() {
    if (Loading) Loading->setActive(false);
}

// Besides dropping the overlay this restores automatic hiding, which a caller may have turned off
// to keep it up over several requests.
void APIManager::StopLoading() {
    hideOverlay();
    AutoHideLoading = true;
}

void APIManager::ShowPopUp(const std::string& text) {
    if (!PopUp) return;
    // Show first: a pop-up from scene data binds its label when it is first shown.
    PopUp->gameObject().setActive(true);
    PopUp->setText(text);
}

std::string APIManager::getStringCoin(const std::string& amount) {
    return formatRupees(amount);
}

void APIManager::startRequest(ApiForm form, RequestData callback) {
    // ShowLoadingPage does not stay off: complete sets it back to true, so a caller that wants no
    // overlay has to clear it again each time.
    if (ShowLoadingPage) ShowLoading();
    log("Start Request");
    GameManager* session = GameManager::getInstance();
    form.emplace_back("key", settings_.clientKey);
    form.emplace_back("gameVersion", engine().device().appVersion());
    form.emplace_back("fcm", session ? session->FCM_ID : std::string());
    form.emplace_back("device", engine().device().deviceId());
    // Read at send time, so a token stored by a login reply goes out with the very next request.
    form.emplace_back("token", SecurePlayerPrefs::GetString("TOKEN"));
    http_->postForm(
        URL, form, [this, callback](const engine::HttpResponse& r) { complete(r, callback); },
        limits);
}

void APIManager::complete(const engine::HttpResponse& r, const RequestData& callback) {
    // Flag and overlay are settled before the callback runs, since the callback may start another
    // request that raises the overlay again.
    ShowLoadingPage = true;
    if (AutoHideLoading) hideOverlay();
    try {
        if (!r.ok) {
            if (!callback) return;
            log("sdvs    " + r.error);
            callback(false, r.error);
            return;
        }
        if (!callback) return;
        const auto parsed = nlohmann::json::parse(r.body, nullptr, false);
        if (parsed.is_discarded()) {
            // Nobody could act on this reply: lift the overlay and report a failed request
            // so a screen that kept the overlay up is not stuck behind it.
            log("dfbdfb reply is not JSON (" + std::to_string(r.body.size()) + " bytes)");
            hideOverlay();
            callback(false, "reply is not JSON");
            return;
        }
        const auto status = parsed.is_object() ? parsed.find("status") : parsed.end();
        if (parsed.is_object() && status != parsed.end() && *status == "NOT_VALID") {
            // Back on automatic hiding, so the login screen is not left behind an overlay.
            StopLoading();
            engine().loadScene("LoginScene");
            return;
        }
        // True means only that a JSON reply arrived; a status such as FAILED is also passed on, as
        // the raw body, for the caller to judge.
        callback(true, r.body);
    } catch (const std::exception& e) {
        // Callbacks run inside this try too, so an exception from one is logged and does not pass
        // through poll into the frame loop.
        log(std::string("dfbdfb ") + e.what());
    } catch (...) {
        log("dfbdfb unknown error");
    }
}
