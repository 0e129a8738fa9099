/*
 * Extends the base receiver's set-up with a typed link pointer.
 */
#include "matchlink/Listen.h"

#include "matchlink/roomlin.h"

void Listen::Awake() {
    MatchReceiver::Awake();
    // Null when the link is not a roomlin.
    m_roomlink = dynamic_cast<roomlin*>(link());
}
