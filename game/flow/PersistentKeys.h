#pragma once
// Every integer the game keeps on the device between runs, named once. A key never written
// reads 0.

namespace cp::keys {

inline constexpr char lock[] = "lock";             // 1: the second product is unlocked
inline constexpr char rated[] = "rated";           // 1: the player agreed to rate the game
inline constexpr char rateUsCheck[] = "rateUsCheck"; // how often the rating check has run
inline constexpr char ConsentSet[] = "ConsentSet"; // advertising consent (present: answered)
inline constexpr char Concent[] = "Concent";       // 1: the menu's policy box was confirmed
inline constexpr char Muted[] = "Muted";           // 1: the grown-ups turned the sound off
inline constexpr char UnlockShown[] = "UnlockShown"; // 1: the selection screen has celebrated the second product's unlock

} // namespace cp::keys
