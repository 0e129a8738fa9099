/*
 * Registers the social controllers, each under a string equal to its class name, odd spellings
 * included. Renaming a class must leave its string alone unless whatever asks for the controller
 * by that name changes too.
 */
#include "social/SocialControllers.h"

#include "platform/ControllerRegistry.h"
#include "social/FacebookFriendCell.h"
#include "social/InviteFacebookFriends.h"
#include "social/LeaderBoard.h"
#include "social/LeaderBoardCell.h"
#include "social/OfferList.h"
#include "social/ShareRefrelCode.h"
#include "social/complaintScript.h"

void registerSocialControllers(engine::ControllerRegistry& r) {
    r.add<LeaderBoard>("LeaderBoard");
    r.add<LeaderBoardCell>("LeaderBoardCell");
    r.add<FirstLeaderBoardCell>("FirstLeaderBoardCell");
    r.add<LeaderBoardSelection>("LeaderBoardSelection");
    r.add<OfferList>("OfferList");
    r.add<OfferListCell>("OfferListCell");
    r.add<ShareRefrelCode>("ShareRefrelCode");
    r.add<InviteFacebookFriends>("InviteFacebookFriends");
    r.add<FacebookFriendCell>("FacebookFriendCell");
    r.add<complaintScript>("complaintScript");
}
