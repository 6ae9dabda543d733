#pragma once
// The one shared in-memory game state: the product chosen and the stage counters. Created on
// first use and kept by the runtime for the whole run (a new runtime starts with a fresh one),
// never saved.

namespace cp {

class SharedState;

class GameManager {
public:
    static GameManager& Instance();

    int IceCreams = 1;        // product: 1 water-based bar, 2 milk-based bar
    int MilkCount = 1;        // mixing: the milk bottle whose turn it is
    bool Spoon1 = false;      // mixing: the spoon in play may take its load
    bool Spoon2 = false;      // mixing: the loaded spoon may be emptied into the bowl
    int MoldCounter = 1;      // freezer: the current mold
    int currentaddnumber = 0; // rating-prompt opportunities so far

private:
    friend class SharedState;
    GameManager() = default;
};

} // namespace cp
