#include "Listen.h"

#include "roomlin.h"

void Listen::Awake() {
    MatchReceiver::Awake();
    m_roomlink = dynamic_cast<roomlin*>(link());
}
