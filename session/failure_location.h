#pragma once
// Places in the program that a failure is reported from ("alla riga n.").

namespace quarvento::location {

inline constexpr int kReadingArchive = 100;
inline constexpr int kReadingHistory = 150;
inline constexpr int kWritingArchive = 200;
inline constexpr int kWritingHistory = 250;
inline constexpr int kReadingPhrases = 300;
inline constexpr int kWritingPhrases = 400;
inline constexpr int kElsewhere = 900;

}  // namespace quarvento::location
