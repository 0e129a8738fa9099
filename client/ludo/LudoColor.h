// Seat colours of a Ludo table, numbered as the room server numbers them.
#pragma once

enum LudoColor : int { Red = 1, Green = 2, Yellow = 3, Blue = 4 };
